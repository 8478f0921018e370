import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// The captions tab: making captions (language, the caption button, the
// script button with its dialog, the job's progress with "Stop", its
// error) and, once there are lines, the
// words-per-line stepper, the move-all row, the speakers and one row per
// line.
//
// Ctrl+F opens the find bar at the top (Ctrl+H with the replace field);
// the row of a match gone to is scrolled into view.
//
// The tab is its own scroller: the rows are a list built on demand with
// everything above them as the list's header, so a long video's hundreds
// of lines cost only the rows on screen. Give it a bounded height; do not
// put it in another scroll view.
Item {
    id: tab

    required property var model
    readonly property bool hasLines: model.captions.lineCount > 0
    readonly property bool working: model.status !== undefined

    implicitWidth: 400
    implicitHeight: 600

    // The word to check last gone to, by id: where F8 goes on from.
    property string checkLineID: ""
    property string checkWordID: ""

    // Goes to the next uncertain word (the one before, `backwards`): selects
    // it in its row, so that typing replaces it, and plays its line once
    // from just before it starts.
    function goToWordToCheck(backwards) {
        const found = model.captions.uncertainWord(checkLineID, checkWordID, backwards)
        if (found === undefined) return
        checkLineID = found.lineID
        checkWordID = found.wordID
        list.positionViewAtIndex(found.line, ListView.Contain)
        const row = list.itemAtIndex(found.line)
        if (row) row.selectText(found.from, found.to)
        model.playback.playSpan(Math.max(0, found.start - 0.3), found.end)
    }

    Shortcut {
        sequence: "F8"
        enabled: tab.visible && tab.model.captions.uncertainCount > 0
        onActivated: tab.goToWordToCheck(false)
    }
    Shortcut {
        sequence: "Shift+F8"
        enabled: tab.visible && tab.model.captions.uncertainCount > 0
        onActivated: tab.goToWordToCheck(true)
    }

    // Runs `make` at once, or after the user agreed to lose the lines there are.
    function replacingLines(make) {
        if (!hasLines) {
            make()
            return
        }
        confirmRedo.replace = make
        confirmRedo.open()
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: tab.visible
        onActivated: findBar.show(false)
    }
    Shortcut {
        sequence: "Ctrl+H"
        enabled: tab.visible
        onActivated: findBar.show(true)
    }

    FindBar {
        id: findBar
        objectName: "findBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        model: tab.model
        onShowLine: row => list.positionViewAtIndex(row, ListView.Contain)
    }

    ListView {
        id: list
        objectName: "captionRows"
        anchors { left: parent.left; top: findBar.bottom; bottom: parent.bottom; right: bar.left; rightMargin: 2 }
        clip: true
        spacing: 6
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: bar
        model: tab.model.captions.lines

        // The header settles its height as the languages arrive and its
        // texts wrap to the width; a list still at its top stays there.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 1
        onOriginYChanged: if (atTop) positionViewAtBeginning()

        header: ColumnLayout {
            width: ListView.view.width
            spacing: 12

            Item { implicitHeight: 4 }

            // The job in progress.
            ColumnLayout {
                visible: tab.working
                spacing: 8
                Label {
                    objectName: "captionStatus"
                    text: tab.working ? tab.model.statusLine : ""
                }
                ProgressBar {
                    objectName: "captionProgress"
                    Layout.fillWidth: true
                    indeterminate: tab.model.statusFraction === undefined
                    value: tab.model.statusFraction === undefined ? 0 : tab.model.statusFraction
                    Accessible.name: tab.working ? tab.model.status : ""
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "stopCaptions"
                        text: qsTr("Stop")
                        Accessible.name: text
                        onClicked: tab.model.stopCaptions()
                    }
                    // The lines made from the words heard so far become the captions.
                    Button {
                        objectName: "stopKeeping"
                        visible: tab.model.captions.listening
                        text: qsTr("Stop and keep what's done")
                        Accessible.name: text
                        onClicked: tab.model.captions.stopKeeping()
                    }
                }
            }

            // Making captions.
            ComboBox {
                id: language
                objectName: "language"
                visible: !tab.working
                Layout.fillWidth: true
                model: Inspector.languageItems(tab.model.captions.languages, tab.model.captions.languageID)
                textRole: "name"
                valueRole: "id"
                currentIndex: Inspector.indexOf(model, "id", tab.model.captions.languageID)
                Accessible.name: qsTr("Language")
                onActivated: tab.model.captions.languageID = currentValue
            }
            RowLayout {
                visible: !tab.working
                spacing: 8
                Button {
                    objectName: "makeCaptions"
                    Layout.fillWidth: true
                    highlighted: true
                    enabled: tab.model.playback.ready && !tab.working
                    text: tab.hasLines ? qsTr("Make captions again") : qsTr("Make captions")
                    Accessible.name: text
                    onClicked: tab.replacingLines(() => tab.model.captions.makeCaptions())
                }
                Button {
                    objectName: "useScript"
                    enabled: tab.model.playback.ready && !tab.working
                    text: qsTr("Use my script…")
                    Accessible.name: text
                    onClicked: scriptDialog.open()
                }
            }
            Button {
                objectName: "projectWordsButton"
                flat: true
                text: qsTr("Words for this video…")
                Accessible.name: text
                onClicked: wordsDialog.open()
            }
            Label {
                objectName: "captionError"
                visible: !tab.working && tab.model.playback.ready && tab.model.errorText !== ""
                Layout.fillWidth: true
                text: tab.model.errorText
                color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
                wrapMode: Text.Wrap
            }
            Label {
                visible: !tab.working
                Layout.fillWidth: true
                text: qsTr("Speech is turned into text on this device. Nothing is uploaded. More languages appear when their speech models are installed.")
                font.pixelSize: 11
                opacity: 0.75
                wrapMode: Text.Wrap
            }

            // Working on the lines.
            MenuSeparator {
                visible: tab.hasLines
                Layout.fillWidth: true
                padding: 0
            }
            RowLayout {
                visible: tab.hasLines
                Label {
                    id: wordsLabel
                    Layout.fillWidth: true
                    text: qsTr("Words per line: %1").arg(tab.model.captions.maxWords)
                }
                SpinBox {
                    objectName: "maxWords"
                    from: 1
                    to: 12
                    value: tab.model.captions.maxWords
                    Accessible.name: wordsLabel.text
                    onValueModified: tab.model.captions.setMaxWords(value)
                }
            }
            // "At most N characters per line": off, or a limit the spin box
            // holds; the box keeps its number while the limit is off.
            RowLayout {
                visible: tab.hasLines
                Switch {
                    id: charsLimit
                    objectName: "charsLimit"
                    Layout.fillWidth: true
                    text: qsTr("Characters per line")
                    checked: tab.model.captions.maxChars > 0
                    Accessible.name: checked ? qsTr("Characters per line: at most %1").arg(charsBox.value) : qsTr("Characters per line: no limit")
                    onToggled: {
                        tab.model.captions.setMaxChars(checked ? charsBox.value : 0)
                        checked = Qt.binding(() => tab.model.captions.maxChars > 0)
                    }
                }
                SpinBox {
                    id: charsBox
                    objectName: "maxChars"
                    // The number last chosen, offered again when the limit is turned back on.
                    property int kept: 32
                    from: 12
                    to: 60
                    value: tab.model.captions.maxChars > 0 ? tab.model.captions.maxChars : kept
                    enabled: charsLimit.checked
                    Accessible.name: qsTr("At most %n characters per line", "", value)
                    onValueModified: {
                        kept = value
                        tab.model.captions.setMaxChars(value)
                    }
                }
            }
            RowLayout {
                visible: tab.hasLines
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Move all captions")
                }
                Button {
                    objectName: "shiftAllEarlier"
                    text: qsTr("\u2212 0.1 s")
                    Accessible.name: text
                    onClicked: tab.model.captions.shiftAll(-0.1)
                }
                Button {
                    objectName: "shiftAllLater"
                    text: qsTr("+ 0.1 s")
                    Accessible.name: text
                    onClicked: tab.model.captions.shiftAll(0.1)
                }
            }
            MenuSeparator {
                visible: tab.hasLines && tab.model.speakers.count > 0
                Layout.fillWidth: true
                padding: 0
            }
            SpeakersSection {
                visible: tab.hasLines
                Layout.fillWidth: true
                model: tab.model
                working: tab.working
            }
            Label {
                objectName: "madeWithVoice"
                visible: tab.hasLines && tab.model.captions.madeWithVoice
                Layout.fillWidth: true
                text: qsTr("Made with your voice profile")
                font.pixelSize: 11
                opacity: 0.75
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The words the recogniser was unsure of, one key away.
            RowLayout {
                visible: tab.hasLines && tab.model.captions.uncertainCount > 0
                spacing: 8
                Label {
                    id: toCheck
                    objectName: "wordsToCheck"
                    Layout.fillWidth: true
                    readonly property int count: tab.model.captions.uncertainCount
                    text: qsTr("%n words to check", "", count)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "nextWordToCheck"
                    text: qsTr("Next")
                    Accessible.name: qsTr("Next word to check")
                    Accessible.description: qsTr("F8; Shift+F8 goes back")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Next word to check (F8)")
                    onClicked: tab.goToWordToCheck(false)
                }
            }
            Label {
                visible: tab.hasLines
                Layout.fillWidth: true
                text: qsTr("Tap a time to jump there. Press Return after typing to keep the change.")
                font.pixelSize: 11
                opacity: 0.75
                wrapMode: Text.Wrap
            }
            Item { implicitHeight: 0 }
        }

        delegate: CaptionRow {
            width: ListView.view.width
            editor: tab.model
            menuHost: tab
        }

        footer: Item { implicitHeight: 20 }
    }

    // Beside the list rather than over its right edge, where the row menus are.
    ScrollBar {
        id: bar
        anchors { right: parent.right; top: findBar.bottom; bottom: parent.bottom }
        policy: ScrollBar.AsNeeded
    }

    ScriptDialog {
        id: scriptDialog
        objectName: "scriptDialog"
        canMake: tab.model.playback.ready && !tab.working
        onMake: script => tab.replacingLines(() => {
            scriptDialog.close()
            tab.model.captions.makeCaptionsFromScript(script)
        })
    }

    WordsDialog {
        id: wordsDialog
        objectName: "wordsDialog"
        words: tab.model.captions.vocabulary
        language: tab.model.captions.languageID
        onSave: text => tab.model.captions.vocabulary = text
    }

    Dialog {
        id: confirmRedo
        objectName: "confirmRedo"
        // What "Replace my captions" does.
        property var replace: null
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 40 : 360, 360)
        modal: true
        title: qsTr("Make the captions again?")
        Label {
            width: parent.width
            text: qsTr("Your edits to the captions will be replaced.")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "replaceCaptions"
                text: qsTr("Replace my captions")
                palette.buttonText: tab.palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                Accessible.name: text
            }
            Button {
                objectName: "keepCaptions"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                Accessible.name: text
            }
        }
        Connections {
            target: confirmRedo.footer
            function onClicked(button) {
                if (button.objectName === "replaceCaptions") {
                    confirmRedo.close()
                    if (confirmRedo.replace) confirmRedo.replace()
                }
            }
        }
    }
}
