// The start screen shown while no project is selected.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: start
    objectName: "emptyStart"
    required property bool copying
    // How far the copy is, 0…1.
    property real copyProgress: 0
    property string copyProgressText: ""
    signal chooseFile()
    signal cancelCopy()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 520)
        spacing: 16

        Image {
            source: "icons/captions.svg"
            sourceSize: Qt.size(56, 56)
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: qsTr("Captions for any video")
            font.pixelSize: 26
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: qsTr("Choose a video. Orvana listens on this device, writes the captions with every word timed, and animates them in the style you pick. Unlimited videos, no watermark.")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.maximumWidth: 460
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter
        }
        ColumnLayout {
            objectName: "copying"
            visible: start.copying
            spacing: 8
            Layout.alignment: Qt.AlignHCenter
            BusyIndicator {
                running: start.copying
                Accessible.name: qsTr("Copying the video…")
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                visible: start.copyProgressText === ""
                text: qsTr("Copying the video…")
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "copyProgress"
                visible: start.copyProgressText !== ""
                text: start.copyProgressText
                opacity: 0.75
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("%1 % of the video copied").arg(Math.floor(Math.min(Math.max(start.copyProgress, 0), 1) * 100))
            }
            Button {
                objectName: "cancelCopy"
                text: qsTr("Cancel")
                Accessible.name: qsTr("Cancel copying the video")
                Layout.alignment: Qt.AlignHCenter
                onClicked: start.cancelCopy()
            }
        }
        Button {
            objectName: "chooseVideo"
            visible: !start.copying
            text: qsTr("Choose a video…")
            Accessible.name: text
            icon.source: "icons/folder.svg"
            icon.color: palette.buttonText
            highlighted: true
            font.pixelSize: 15
            implicitHeight: 40
            Layout.minimumWidth: 220
            Layout.alignment: Qt.AlignHCenter
            onClicked: start.chooseFile()
        }
        Label {
            objectName: "dropHint"
            visible: !start.copying
            text: qsTr("or drop a video file here")
            font.pixelSize: 13
            color: palette.link
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
