// The settings sheet: the privacy statement with the support address.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: sheet
    required property string supportAddress

    width: 440
    height: 600
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    ScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 16

            ColumnLayout {
                spacing: 8
                Layout.margins: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                Label {
                    text: "Privacy"
                    font.bold: true
                    font.pixelSize: 15
                }
                Label {
                    objectName: "privacyText"
                    text: "Your videos, speech and captions stay on this device. No account, no tracking, no servers. Support: " + sheet.supportAddress
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
            }
            Button {
                objectName: "settingsDone"
                text: "Done"
                Accessible.name: text
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 20
                onClicked: sheet.close()
            }
        }
    }
}
