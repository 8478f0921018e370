// The live preview: the player's frames, captions drawn in.
import QtQuick
import QtQuick.Controls
import QtMultimedia
import Orvana

Item {
    id: pane
    required property EditorModel model

    VideoOutput {
        id: video
        objectName: "videoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    Binding {
        target: pane.model.player
        property: "videoSink"
        value: video.videoSink
    }
}
