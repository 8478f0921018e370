// The style tab of the inspector.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

ColumnLayout {
    objectName: "styleTab"
    required property EditorModel model
    spacing: 14

    Label {
        text: "Style"
        font.bold: true
        font.pixelSize: 15
        Layout.topMargin: 4
    }
}
