import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// One caption line: its start time (a click moves the play head there),
// its text (edited as a draft, saved on Return or when the field loses
// the focus, and only when it changed) and its options menu; above it, a
// thin row for each pause or filler word removed since the caption before.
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
            text: "Keep"
            font.pixelSize: 11
            implicitHeight: 22
            Accessible.name: "Keep: " + parent.modelData.text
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
                    objectName: "time-" + row.index
                    Layout.minimumWidth: 44
                    text: Inspector.timeLabel(row.start, true)
                    font.pixelSize: 12
                    palette.buttonText: row.palette.highlight
                    Accessible.name: text
                    onClicked: row.editor.playback.seek(row.outputStart)
                }

                TextField {
                    id: field
                    objectName: "line-" + row.index
                    Layout.fillWidth: true
                    placeholderText: "Caption"
                    Accessible.name: "Caption"
                    Component.onCompleted: text = row.text
                    onAccepted: row.commit(true)
                    onActiveFocusChanged: if (!activeFocus) row.commit(false)
                }

                ToolButton {
                    id: options
                    objectName: "options-" + row.index
                    display: AbstractButton.IconOnly
                    icon.source: "icons/options.svg"
                    icon.color: row.palette.highlight
                    text: "Caption options"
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
}
