import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// One caption line: its start time (a click moves the play head there),
// its text (edited as a draft, saved on Return or when the field loses
// the focus, and only when it changed) and its options menu; above it, a
// thin row for each pause or filler word removed since the caption before.
//
// The words to check are marked in the text: a word the recogniser was
// unsure of has a light tint and a dotted underline, a misspelled word a
// red underline; a screen reader hears them in the field's description.
// While the user types, the words whose text changed lose their marks.
// A right click on a word, or the Menu key or Shift+F10 at the cursor,
// opens the word's menu.
//
// In a project with speakers a chip in the speaker's colour, with their
// initials, says who speaks the line; it opens the menu that gives the
// line (or the rest of the turn) to another speaker.
//
// A delegate of the captions list: the line's roles come in as required
// properties; `editor` is the editor model (the name `model` is taken by
// the list's own row model in a delegate).
Item {
    id: row

    required property var editor
    required property int index
    required property string lineID
    required property string text
    required property double start
    required property double outputStart  // where the start plays in the output
    required property var words
    required property var cutsBefore  // [{index, text}]: removed stretches in the gap before the line
    required property var cutsWithin  // [{index, text}]: inside it, taken back from its menu
    required property var cutsAfter   // [{index, text}]: after it, on the last row
    required property var speaker     // {index, name, colour, initials}, or undefined for nobody
    // Where the options menu lives (outside the row, which an edit may remove).
    required property Item menuHost
    property bool current: editor.playback.currentLineIndex === index

    implicitHeight: column.implicitHeight

    // The draft follows the line while the user is not typing in it.
    onTextChanged: if (!field.activeFocus) field.text = text

    // The line still holds recognised words the user has not confirmed.
    readonly property bool unconfirmed: words.some(w => w.confidence !== undefined)

    // Keeps the draft when it changed; `confirming` (Return) also keeps the
    // line as it stands, so that its words count as checked.
    function commit(confirming) {
        if (field.text !== row.text || (confirming && unconfirmed))
            row.editor.captions.setTextForLineID(field.text, row.lineID)
    }

    // Puts the cursor in the text and selects characters from…to, so that
    // typing replaces them.
    function selectText(from, to) {
        field.forceActiveFocus()
        field.select(from, to)
    }

    // Where each word of the line is in the field's text, with its marks:
    // [{word, start, length, uncertain, misspelled}]. The field's words are
    // matched to the line's in order (the longest run of equal words in
    // both), so a draft keeps the words it did not change.
    readonly property var wordSpans: spansOf(field.text)
    function spansOf(shown) {
        const tokens = []
        const spaces = /\S+/g
        for (let m = spaces.exec(shown); m !== null; m = spaces.exec(shown))
            tokens.push({start: m.index, text: m[0]})
        const words = row.words
        const n = tokens.length, k = words.length
        // common[i][j]: how many of tokens i… and words j… match in order.
        const common = []
        for (let i = 0; i <= n; ++i) common.push(new Array(k + 1).fill(0))
        for (let i = n - 1; i >= 0; --i)
            for (let j = k - 1; j >= 0; --j)
                common[i][j] = tokens[i].text === words[j].text ? common[i + 1][j + 1] + 1
                                                                : Math.max(common[i + 1][j], common[i][j + 1])
        const below = row.editor.captions.uncertainBelow
        const out = []
        for (let i = 0, j = 0; i < n && j < k;) {
            if (tokens[i].text === words[j].text) {
                const w = words[j]
                out.push({word: w, start: tokens[i].start, length: tokens[i].text.length,
                          uncertain: w.confidence !== undefined && w.confidence < below,
                          misspelled: w.misspelled === true})
                ++i
                ++j
            } else if (common[i + 1][j] >= common[i][j + 1]) {
                ++i
            } else {
                ++j
            }
        }
        return out
    }
    // "uncertain: guess, would; misspelled: Dashwod"
    readonly property string marksDescription: {
        const bare = s => s.word.text.replace(/^[\s.,;:!?"'“”‘’()\[\]«»…—–-]+|[\s.,;:!?"'“”‘’()\[\]«»…—–-]+$/g, "")
        const parts = []
        const unsure = wordSpans.filter(s => s.uncertain).map(bare)
        const wrong = wordSpans.filter(s => s.misspelled).map(bare)
        if (unsure.length > 0) parts.push(qsTr("uncertain: %1").arg(unsure.join(", ")))
        if (wrong.length > 0) parts.push(qsTr("misspelled: %1").arg(wrong.join(", ")))
        return parts.join("; ")
    }

    // Opens the menu of the word at `position` in the field (at `point` of
    // the field, or under the word); false when no word is there. A draft
    // is saved first, so the menu's word is the one shown.
    function openWordMenu(position, point) {
        commit(false)
        const span = wordSpans.find(s => position >= s.start && position <= s.start + s.length)
        if (span === undefined) return false
        const menu = wordMenuComponent.createObject(row.menuHost, {
            editor: row.editor, lineID: row.lineID, word: span.word, uncertain: span.uncertain
        })
        const under = field.positionToRectangle(span.start)
        const at = point !== null ? field.mapToItem(row.menuHost, point.x, point.y)
                                  : field.mapToItem(row.menuHost, under.x, under.y + under.height)
        menu.popup(at.x, at.y)
        return true
    }

    // A removed stretch between captions: a thin row with "Keep".
    component CutRow: RowLayout {
        required property var modelData
        spacing: 6
        Rectangle {
            Layout.fillWidth: true
            Layout.maximumWidth: 12
            implicitHeight: 1
            color: row.palette.mid
        }
        Label {
            text: parent.modelData.text
            font.pixelSize: 11
            color: row.palette.placeholderText
            Accessible.name: text
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: row.palette.mid
        }
        ToolButton {
            objectName: "keepPause-" + parent.modelData.index
            text: qsTr("Keep")
            font.pixelSize: 11
            implicitHeight: 22
            Accessible.name: qsTr("Keep: %1").arg(parent.modelData.text)
            onClicked: row.editor.format.keepCut(parent.modelData.index)
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right }
        spacing: 2

        Repeater {
            model: row.cutsBefore
            delegate: CutRow { Layout.fillWidth: true }
        }

        Rectangle {
            id: box
            Layout.fillWidth: true
            implicitHeight: layout.implicitHeight + 12
            radius: 8
            color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, row.current ? 0.18 : 0.05)

            RowLayout {
                id: layout
                anchors.fill: parent
                anchors.margins: 6
                spacing: 8

                ToolButton {
                    id: timeButton
                    objectName: "time-" + row.index
                    Layout.minimumWidth: 44
                    text: Inspector.timeLabel(row.start, true)
                    font.pixelSize: 12
                    palette.buttonText: row.palette.link
                    Accessible.name: text
                    onClicked: row.editor.playback.seek(row.outputStart)
                }

                ToolButton {
                    id: chip
                    objectName: "speaker-" + row.index
                    readonly property bool named: row.speaker !== undefined && row.speaker !== null
                    readonly property color colour: named ? row.speaker.colour : "transparent"
                    visible: row.editor.speakers.count > 0
                    text: named ? row.speaker.name : qsTr("No speaker")
                    implicitWidth: Math.max(26, initials.implicitWidth + 12)
                    implicitHeight: 22
                    Accessible.name: text
                    Accessible.description: qsTr("Choose who says this caption")
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    contentItem: Label {
                        id: initials
                        text: chip.named ? row.speaker.initials : "?"
                        font.pixelSize: 11
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        // Dark letters on the palette's light colours, light ones on a dark colour.
                        color: !chip.named ? row.palette.placeholderText
                               : 0.2126 * chip.colour.r + 0.7152 * chip.colour.g + 0.0722 * chip.colour.b > 0.5 ? "#1b1b1b" : "white"
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: chip.colour
                        opacity: chip.down ? 0.75 : 1
                        border.color: chip.visualFocus ? row.palette.highlight
                                      : chip.named ? Qt.rgba(0, 0, 0, 0.2) : row.palette.mid
                        border.width: chip.visualFocus ? 2 : 1
                    }
                    onClicked: {
                        const menu = speakerMenuComponent.createObject(row.menuHost, {
                            editor: row.editor, lineID: row.lineID, current: chip.named ? row.speaker.index : -1
                        })
                        const at = chip.mapToItem(row.menuHost, 0, chip.height)
                        menu.popup(at.x, at.y)
                    }
                }

                TextField {
                    id: field
                    objectName: "line-" + row.index
                    Layout.fillWidth: true
                    placeholderText: qsTr("Caption")
                    // The row read as a whole: its time and its text.
                    Accessible.name: qsTr("Caption at %1: %2").arg(timeButton.text).arg(text)
                    Accessible.description: row.marksDescription
                    Component.onCompleted: text = row.text
                    onAccepted: row.commit(true)
                    onActiveFocusChanged: if (!activeFocus) row.commit(false)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
                            event.accepted = row.openWordMenu(field.cursorPosition, null)
                    }

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (point) => row.openWordMenu(field.positionAt(point.position.x, point.position.y), point.position)
                    }

                    // Behind the text, above the field's background; re-laid
                    // when the text, the width or the scroll changes.
                    Item {
                        anchors.fill: parent
                        z: -0.5
                        clip: true
                        Repeater {
                            model: row.wordSpans.filter(s => s.uncertain || s.misspelled)
                            delegate: Item {
                                id: mark
                                required property var modelData
                                objectName: modelData.misspelled ? "misspelledMark" : "uncertainMark"
                                readonly property string wordText: modelData.word.text
                                readonly property bool uncertain: modelData.uncertain
                                // positionToRectangle() leaves out the field's padding,
                                // which the cursor's own rectangle has.
                                readonly property point shift: {
                                    const drawn = field.cursorRectangle
                                    const bare = field.positionToRectangle(field.cursorPosition)
                                    return Qt.point(drawn.x - bare.x, drawn.y - bare.y)
                                }
                                readonly property rect first: {
                                    field.width; field.contentWidth; field.cursorRectangle
                                    return field.positionToRectangle(modelData.start)
                                }
                                readonly property rect last: {
                                    field.width; field.contentWidth; field.cursorRectangle
                                    return field.positionToRectangle(modelData.start + modelData.length)
                                }
                                x: first.x + shift.x
                                y: first.y + shift.y
                                width: Math.max(last.x - first.x, 2)
                                height: first.height

                                Rectangle {
                                    visible: mark.uncertain
                                    anchors.fill: parent
                                    anchors.margins: -1
                                    radius: 2
                                    color: Qt.rgba(1, 0.72, 0, 0.22)
                                }
                                Row {
                                    visible: mark.uncertain && !mark.modelData.misspelled
                                    y: parent.height
                                    spacing: 2
                                    clip: true
                                    width: parent.width
                                    Repeater {
                                        model: Math.ceil(mark.width / 4)
                                        Rectangle { width: 2; height: 2; color: row.palette.window.hslLightness < 0.5 ? "#ffb74d" : "#a86400" }
                                    }
                                }
                                Rectangle {
                                    visible: mark.modelData.misspelled
                                    y: parent.height
                                    width: parent.width
                                    height: 2
                                    color: row.palette.window.hslLightness < 0.5 ? "#ff6e6e" : "#d32f2f"
                                }
                            }
                        }
                    }
                }

                ToolButton {
                    id: options
                    objectName: "options-" + row.index
                    display: AbstractButton.IconOnly
                    icon.source: "icons/options.svg"
                    icon.color: row.palette.link
                    text: qsTr("Caption options")
                    Accessible.name: text
                    onClicked: {
                        const menu = menuComponent.createObject(row.menuHost, {
                            editor: row.editor, lineID: row.lineID, words: row.words,
                            nextLineID: row.editor.captions.lineIDAfter(row.lineID), cuts: row.cutsWithin
                        })
                        const at = options.mapToItem(row.menuHost, 0, options.height)
                        menu.popup(at.x, at.y)
                    }
                }
            }
        }

        Repeater {
            model: row.cutsAfter
            delegate: CutRow { Layout.fillWidth: true }
        }
    }

    Component {
        id: menuComponent
        CaptionMenu {}
    }
    Component {
        id: wordMenuComponent
        WordMenu {}
    }
    Component {
        id: speakerMenuComponent
        SpeakerMenu {}
    }
}
