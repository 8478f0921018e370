import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// "Words for this video…": names and words recognition should know for this
// project alone, one a line, written in its captions exactly as typed.
// Save keeps what can be an entry (one undo step); Cancel keeps the list
// as it was.
Dialog {
    id: dialog

    // The project's list as the editor holds it, one entry a line.
    property string words: ""
    // The project's language, whose speech the words must be said in.
    property string language: ""

    signal save(string words)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 460, 460)
    modal: true
    title: qsTr("Words for this video")

    onAboutToShow: wordsText.text = dialog.words
    onOpened: wordsText.forceActiveFocus()
    onAccepted: dialog.save(wordsText.text)

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: qsTr("Names of people, brands and places, and words of your trade, one a line. Make captions listens for them and writes them exactly as typed here, beside the words in Settings.")
            wrapMode: Text.Wrap
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            background: Rectangle {
                color: dialog.palette.base
                border.color: wordsText.activeFocus ? dialog.palette.highlight : dialog.palette.mid
                radius: 2
            }
            TextArea {
                id: wordsText
                objectName: "projectWords"
                wrapMode: TextEdit.NoWrap
                selectByMouse: true
                placeholderText: qsTr("Dashwood\nKubernetes cluster")
                Accessible.name: qsTr("Words for this video")
            }
        }
        Label {
            objectName: "projectWordsNote"
            Layout.fillWidth: true
            visible: text !== ""
            text: Inspector.unsayableNote(wordsText.text, dialog.language)
            color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
            wrapMode: Text.Wrap
            font.pixelSize: 11
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "wordsCancel"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Accessible.name: text
        }
        Button {
            objectName: "wordsSave"
            text: qsTr("Save")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            Accessible.name: text
        }
    }
}
