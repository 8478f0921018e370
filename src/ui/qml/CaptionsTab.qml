// The captions tab of the inspector.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

ColumnLayout {
    objectName: "captionsTab"
    required property EditorModel model
    spacing: 14

    Label {
        text: "Captions"
        font.bold: true
        font.pixelSize: 15
        Layout.topMargin: 4
    }
}
