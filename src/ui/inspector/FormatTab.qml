import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// The format tab: the project's name, the output shape with its fill mode,
// and the trim range. Every control writes the project through the model;
// the trim edits are bounded 0.1 s from the other end and clamped into the
// video by the helper.
ColumnLayout {
    id: tab

    required property var model
    // The sliders' end, taken from the video's length.
    readonly property real limit: Inspector.trimLimit(model.format.duration)

    spacing: 14

    // Puts the keyboard in the name field with the name selected.
    function editName() {
        nameField.forceActiveFocus(Qt.ShortcutFocusReason)
        nameField.selectAll()
    }

    TextField {
        id: nameField
        objectName: "name"
        Layout.topMargin: 4
        Layout.fillWidth: true
        placeholderText: qsTr("Project name")
        text: tab.model.format.name
        Accessible.name: qsTr("Project name")
        onTextEdited: tab.model.format.name = text
    }

    Label {
        text: qsTr("Shape")
        font.bold: true
        font.pixelSize: 15
    }
    Segments {
        objectName: "aspect"
        Layout.fillWidth: true
        title: qsTr("Shape")
        options: Inspector.aspects
        value: tab.model.format.aspect
        onPicked: (v) => tab.model.format.aspect = v
    }
    Segments {
        objectName: "fill"
        Layout.fillWidth: true
        title: qsTr("Fit")
        options: Inspector.fills
        value: tab.model.format.fill
        onPicked: (v) => tab.model.format.fill = v
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Fit shows the whole video, Fill crops it to the new shape, Blurred fill puts a soft copy behind it.")
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        Switch {
            objectName: "followFaces"
            text: qsTr("Keep the speaker in frame")
            enabled: tab.model.format.fill === "fill"
            checked: tab.model.format.followFaces
            Accessible.name: text
            onToggled: {
                tab.model.format.followFaces = checked
                checked = Qt.binding(() => tab.model.format.followFaces)
            }
        }
        // While the video is searched for the speaker in the background, and
        // the one line a failed search leaves.
        Label {
            objectName: "facesStatus"
            readonly property var fraction: tab.model.format.facesProgress
            Layout.fillWidth: true
            visible: text !== ""
            text: fraction !== undefined ? tab.model.format.facesProgressText : tab.model.format.facesProblem
            font.pixelSize: 11
            opacity: 0.75
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "placeHint"
            Layout.fillWidth: true
            visible: tab.model.format.canPlacePicture && !tab.model.format.placedByHand
            text: qsTr("Drag the picture sideways to place it yourself for this shot.")
            font.pixelSize: 11
            opacity: 0.75
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            objectName: "resetPicture"
            visible: tab.model.format.placedByHand
            text: qsTr("Reset to automatic")
            Accessible.name: text
            Accessible.description: qsTr("The crop follows the speaker again in this shot.")
            onClicked: tab.model.format.resetPicture()
        }
    }

    MenuSeparator { Layout.fillWidth: true; padding: 0 }

    Label {
        text: qsTr("Trim")
        font.bold: true
        font.pixelSize: 15
    }
    ColumnLayout {
        Layout.fillWidth: true
        Label {
            id: startLabel
            objectName: "startLabel"
            text: qsTr("Start: %1").arg(Inspector.timeLabel(tab.model.format.trimStart, true))
        }
        Slider {
            objectName: "trimStart"
            Layout.fillWidth: true
            from: 0
            to: tab.limit
            value: tab.model.format.trimStart
            Accessible.name: startLabel.text
            onMoved: {
                Inspector.moveTrimStart(tab.model, value)
                value = Qt.binding(() => tab.model.format.trimStart)
            }
        }
        Label {
            id: endLabel
            objectName: "endLabel"
            text: qsTr("End: %1").arg(Inspector.timeLabel(tab.model.format.trimEnd, true))
        }
        Slider {
            objectName: "trimEnd"
            Layout.fillWidth: true
            from: 0
            to: tab.limit
            value: tab.model.format.trimEnd
            Accessible.name: endLabel.text
            onMoved: {
                Inspector.moveTrimEnd(tab.model, value)
                value = Qt.binding(() => tab.model.format.trimEnd)
            }
        }
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Button {
            objectName: "startHere"
            text: qsTr("Start here")
            Accessible.name: text
            onClicked: Inspector.startHere(tab.model)
        }
        Button {
            objectName: "endHere"
            text: qsTr("End here")
            Accessible.name: text
            onClicked: Inspector.endHere(tab.model)
        }
        Button {
            objectName: "wholeVideo"
            text: qsTr("Whole video")
            Accessible.name: text
            onClicked: Inspector.wholeVideo(tab.model)
        }
    }
    Label {
        objectName: "trimmedLength"
        text: qsTr("Length after trimming: %1")
              .arg(Inspector.timeLabel(Inspector.trimmedLength(tab.model.format.trimStart, tab.model.format.trimEnd), true))
        font.pixelSize: 11
    }

    MenuSeparator { Layout.fillWidth: true; padding: 0 }

    Label {
        text: qsTr("Cuts")
        font.bold: true
        font.pixelSize: 15
    }
    RowLayout {
        Layout.fillWidth: true
        Switch {
            id: pausesSwitch
            objectName: "removePauses"
            text: qsTr("Remove pauses longer than")
            checked: tab.model.format.removePauses
            Accessible.name: text + " " + pauseLength.displayText
            onToggled: {
                tab.model.format.setRemovePauses(checked)
                checked = Qt.binding(() => tab.model.format.removePauses)
            }
        }
        SpinBox {
            id: pauseLength
            objectName: "pauseLength"
            // Tenths of a second.
            from: 2
            to: 50
            value: Math.round(tab.model.format.pauseLength * 10)
            editable: false
            textFromValue: (v, locale) => qsTr("%1 s").arg(Number(v / 10).toLocaleString(locale, "f", 1))
            Accessible.name: qsTr("Pause length")
            onValueModified: tab.model.format.pauseLength = value / 10
        }
    }
    Switch {
        objectName: "removeFillers"
        text: qsTr("Remove filler words")
        enabled: tab.model.format.fillerCount > 0
        checked: tab.model.format.removeFillers
        Accessible.name: text
        onToggled: {
            tab.model.format.setRemoveFillers(checked)
            checked = Qt.binding(() => tab.model.format.removeFillers)
        }
    }
    Label {
        objectName: "cutLength"
        text: qsTr("Length after cutting: %1").arg(Inspector.timeLabel(tab.model.format.outputLength, true))
        font.pixelSize: 11
    }
    Repeater {
        model: tab.model.format.cuts
        delegate: RowLayout {
            id: cutRow
            required property var modelData
            required property int index
            Layout.fillWidth: true
            Label {
                objectName: "cut-" + cutRow.index
                Layout.fillWidth: true
                text: qsTr("%1 at %2").arg(cutRow.modelData.text).arg(Inspector.timeLabel(cutRow.modelData.at, true))
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            Button {
                objectName: "keepCut-" + cutRow.index
                text: qsTr("Keep")
                Accessible.name: qsTr("Keep: %1").arg(cutRow.modelData.text)
                onClicked: tab.model.format.keepCut(cutRow.index)
            }
        }
    }
}
