// The format tab of the inspector.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

ColumnLayout {
    objectName: "formatTab"
    required property EditorModel model
    spacing: 14

    Label {
        text: "Format"
        font.bold: true
        font.pixelSize: 15
        Layout.topMargin: 4
    }
}
