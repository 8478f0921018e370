import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A segmented picker: one button per choice, the chosen one highlighted.
// `options` is a list of {value, label}; picking forwards `picked(value)`
// and leaves showing the new value to the binding of `value`.
RowLayout {
    id: segments

    property var options: []
    property string value
    property string title  // the accessible name of the group

    signal picked(string value)

    spacing: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Repeater {
        model: segments.options
        delegate: Button {
            required property var modelData
            objectName: segments.objectName + "-" + modelData.value
            Layout.fillWidth: true
            text: modelData.label
            highlighted: modelData.value === segments.value
            checked: highlighted
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: highlighted
            onClicked: segments.picked(modelData.value)
        }
    }
}
