import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// A colour well: a swatch with its title that opens the colour picker with
// opacity. The picked colour is forwarded as `picked(colour)`; the model
// stores its sRGB components. Untitled, it shows the swatch alone (where a
// field beside it says whose colour it is); the title still names it.
Button {
    id: well

    property color colour
    property bool titled: true
    signal picked(color colour)

    flat: true
    Accessible.name: text
    contentItem: RowLayout {
        spacing: 10
        Rectangle {
            implicitWidth: 34
            implicitHeight: 20
            radius: 4
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.6)
            // A checkerboard would show transparency; a grey ground under the colour shows it well enough.
            color: "#d0d0d0"
            Rectangle { anchors.fill: parent; anchors.margins: 1; radius: 3; color: well.colour }
        }
        Label {
            visible: well.titled
            Layout.fillWidth: true
            text: well.text
            elide: Text.ElideRight
        }
    }

    onClicked: dialog.open()

    ColorDialog {
        id: dialog
        title: well.text
        options: ColorDialog.ShowAlphaChannel
        selectedColor: well.colour
        onAccepted: well.picked(selectedColor)
    }
}
