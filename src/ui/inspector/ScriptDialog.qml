import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvana.Inspector

// "Use my script…": the user pastes, types or loads the words spoken in the
// video; the captions show them exactly as written, timed to the speech.
// The dialog only collects the text: `make(script)` asks the captions tab
// to go on (which may first ask before replacing lines). The text stays
// when the dialog closes, so nothing typed is lost to a Cancel.
Dialog {
    id: dialog

    // Whether captions can be made now (the video is ready, no job runs).
    property bool canMake: true
    readonly property int wordCount: Inspector.scriptWordCount(scriptText.text)
    property string errorText: ""

    signal make(string script)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 520, 520)
    modal: true
    title: qsTr("Use my script")

    onAboutToShow: errorText = ""
    onOpened: scriptText.forceActiveFocus()
    onApplied: if (dialog.wordCount > 0 && dialog.canMake) dialog.make(scriptText.text)

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: qsTr("Paste the words spoken in the video. The captions use them exactly as written; the timing comes from the speech.")
            wrapMode: Text.Wrap
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 240
            background: Rectangle {
                color: dialog.palette.base
                border.color: scriptText.activeFocus ? dialog.palette.highlight : dialog.palette.mid
                radius: 2
            }
            TextArea {
                id: scriptText
                objectName: "scriptText"
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                placeholderText: qsTr("Paste or type your script")
                Accessible.name: qsTr("Script")
                onTextChanged: dialog.errorText = ""
            }
        }
        RowLayout {
            Button {
                objectName: "loadScript"
                text: qsTr("Load text file…")
                Accessible.name: text
                onClicked: chooser.open()
            }
            Label {
                objectName: "scriptWords"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: qsTr("%n words", "", dialog.wordCount)
                font.pixelSize: 11
                opacity: 0.75
            }
        }
        Label {
            objectName: "scriptError"
            visible: dialog.errorText !== ""
            Layout.fillWidth: true
            text: dialog.errorText
            color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "scriptCancel"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Accessible.name: text
        }
        Button {
            objectName: "scriptMake"
            text: qsTr("Make captions")
            highlighted: true
            enabled: dialog.wordCount > 0 && dialog.canMake
            // Applying leaves the dialog open: the captions tab may ask first.
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            Accessible.name: text
        }
    }

    FileDialog {
        id: chooser
        title: qsTr("Choose a text file")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Text files (*.txt *.text *.md)"), qsTr("All files (*)")]
        onAccepted: {
            const read = Inspector.readScriptFile(selectedFile)
            if (read.error !== undefined) {
                dialog.errorText = read.error
                return
            }
            scriptText.text = read.text
        }
    }
}
