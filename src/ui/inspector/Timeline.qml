import QtQuick
import QtQuick.Controls
import Orvana.Inspector

// The timeline under the preview (TimelineStrip draws and edits; see its
// header): the play head over it, a pinch to zoom on a touch screen, and a
// frame around it while it has the focus. One focusable control for screen
// readers, "Timeline", whose description is the play head and the line.
Item {
    id: timeline

    required property var model

    implicitHeight: 130

    TimelineStrip {
        id: strip
        objectName: "timeline"
        anchors.fill: parent
        model: timeline.model
        accent: timeline.palette.highlight
        textColour: timeline.palette.text
        baseColour: timeline.palette.base

        Accessible.role: Accessible.Slider
        Accessible.name: qsTr("Timeline")
        Accessible.description: valueText
        Accessible.focusable: true

        PinchHandler {
            target: null
            property real last: 1
            onActiveChanged: last = scale
            onScaleChanged: {
                if (!active || last <= 0)
                    return
                strip.zoomAround(scale / last, centroid.position.x)
                last = scale
            }
        }
    }

    Rectangle {
        objectName: "timelinePlayhead"
        visible: strip.playheadX >= 0
        x: strip.playheadX - 1
        width: 2
        height: parent.height
        color: "#e74c3c"
        Accessible.ignored: true
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: strip.activeFocus ? 2 : 1
        border.color: strip.activeFocus ? timeline.palette.highlight : Qt.rgba(0, 0, 0, 0.15)
        Accessible.ignored: true
    }
}
