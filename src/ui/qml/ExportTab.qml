// The export tab: quality and format, the video export with its progress,
// saving the finished video, and the subtitle files.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

ColumnLayout {
    id: tab
    objectName: "exportTab"
    required property EditorSession session
    readonly property EditorModel model: session.model
    readonly property bool exporting: model.output.exportFraction !== undefined

    spacing: 14

    Label {
        objectName: "previewError"
        visible: !tab.model.playback.ready && tab.model.errorText !== ""
        text: tab.model.errorText
        color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.topMargin: 4
    }
    Label {
        text: qsTr("Video")
        font.bold: true
        font.pixelSize: 15
        Layout.topMargin: 4
    }
    TabBar {
        objectName: "quality"
        Accessible.name: qsTr("Quality")
        Layout.fillWidth: true
        currentIndex: tab.model.output.quality === "uhd" ? 1 : 0
        TabButton {
            objectName: "quality-hd"
            text: "1080p"
            Accessible.name: text
            onClicked: tab.model.output.quality = "hd"
        }
        TabButton {
            objectName: "quality-uhd"
            text: "4K"
            Accessible.name: text
            onClicked: tab.model.output.quality = "uhd"
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Label { text: qsTr("Format") }
        ComboBox {
            objectName: "codec"
            Accessible.name: qsTr("Format")
            Layout.fillWidth: true
            textRole: "text"
            valueRole: "value"
            model: [
                { value: "h264", text: qsTr("H.264 (plays everywhere)") },
                { value: "hevc", text: qsTr("HEVC (smaller file)") }
            ]
            currentIndex: tab.model.output.codec === "hevc" ? 1 : 0
            onActivated: tab.model.output.codec = currentValue
        }
    }

    Button {
        objectName: "exportVideo"
        visible: !tab.exporting
        enabled: tab.model.playback.ready
        text: qsTr("Export video")
        Accessible.name: text
        icon.source: "icons/export.svg"
        icon.color: palette.buttonText
        highlighted: true
        implicitHeight: 40
        Layout.fillWidth: true
        onClicked: tab.session.exportVideo()
    }
    ColumnLayout {
        visible: tab.exporting
        Layout.fillWidth: true
        ProgressBar {
            objectName: "exportProgress"
            Accessible.name: tab.session.progressText
            from: 0
            to: 1
            value: tab.exporting ? tab.model.output.exportFraction : 0
            Layout.fillWidth: true
        }
        RowLayout {
            Label {
                objectName: "exportProgressText"
                text: tab.session.progressText
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelExport"
                text: qsTr("Cancel")
                Accessible.name: text
                onClicked: tab.session.cancelExport()
            }
        }
    }

    ColumnLayout {
        visible: tab.session.readyText !== ""
        Layout.fillWidth: true
        Label {
            objectName: "readyText"
            text: tab.session.readyText
            font.pixelSize: 13
            color: palette.link
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "saveToFiles"
            visible: tab.session.savingText === ""
            text: qsTr("Save to Files")
            Accessible.name: text
            icon.source: "icons/folder.svg"
            icon.color: palette.buttonText
            onClicked: tab.session.saveExportedVideo()
        }
    }
    // A video saved to another disk is copied, which takes a while at 4K.
    ColumnLayout {
        visible: tab.session.savingText !== ""
        Layout.fillWidth: true
        ProgressBar {
            objectName: "saveProgress"
            Accessible.name: tab.session.savingText
            from: 0
            to: 1
            value: tab.session.savingText !== "" ? tab.session.saveFraction : 0
            Layout.fillWidth: true
        }
        RowLayout {
            Label {
                objectName: "saveProgressText"
                text: tab.session.savingText
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelSave"
                text: qsTr("Cancel")
                Accessible.name: qsTr("Cancel saving")
                onClicked: tab.session.cancelSave()
            }
        }
    }
    Label {
        objectName: "saveNote"
        visible: tab.session.note !== ""
        text: tab.session.note
        font.pixelSize: 11
        color: palette.link
    }
    Label {
        objectName: "exportError"
        visible: tab.model.playback.ready && tab.model.errorText !== ""
        text: tab.model.errorText
        font.pixelSize: 13
        color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        text: qsTr("Exported videos never carry a watermark and keep the sound of the source video.")
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    MenuSeparator { Layout.fillWidth: true }
    Label {
        text: qsTr("Subtitle files")
        font.bold: true
        font.pixelSize: 15
    }
    Label {
        text: qsTr("For YouTube, Vimeo and video editors. Only the captions inside the trimmed part are included.")
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    AppSettings { id: settings }
    // Remembered for every project.
    Switch {
        objectName: "srtSpeakerLabels"
        visible: tab.model.speakers.count > 0
        Layout.fillWidth: true
        text: qsTr("Speaker names in SRT files")
        checked: settings.srtSpeakerLabels
        Accessible.name: text
        Accessible.description: qsTr("A caption begins with its speaker's name where the speaker changes")
        onToggled: {
            settings.srtSpeakerLabels = checked
            checked = Qt.binding(() => settings.srtSpeakerLabels)
        }
    }
    Label {
        visible: tab.model.speakers.count > 0
        text: qsTr("Where the speaker changes, a caption begins with their name: “ANNA: Hello”. WebVTT and ASS files always name the speakers.")
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    // Wraps when the inspector is too narrow for the three buttons.
    Flow {
        enabled: tab.model.captions.lineCount > 0
        spacing: 5
        Layout.fillWidth: true
        Layout.bottomMargin: 20
        Button {
            objectName: "saveSRT"
            text: qsTr("Save SRT file")
            Accessible.name: text
            onClicked: tab.session.saveText("srt")
        }
        Button {
            objectName: "saveVTT"
            text: qsTr("Save VTT file")
            Accessible.name: text
            onClicked: tab.session.saveText("vtt")
        }
        Button {
            objectName: "saveASS"
            text: qsTr("Save ASS file")
            Accessible.name: text
            onClicked: tab.session.saveText("ass")
        }
    }
}
