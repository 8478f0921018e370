import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import QtMultimedia
import Orvana.Inspector

// The playing preview with its captions burned in, and the play controls
// under it. A click on the picture plays or pauses; a drag moves the
// captions to the pointer's height, or, sideways on a Fill crop that
// follows the speaker, places the picture for the shot on screen.
//
// Keys: while the pane is shown, Space plays and pauses and Left/Right step
// the paused play head by one frame, window-wide (Shortcut), except while
// the focused control uses that key itself (a text field, a button's Space,
// a slider's arrows). A screen gets them by showing the pane.
Item {
    id: pane

    required property var model
    // The colour around the picture; the rounded corners are drawn in it.
    property color backdrop: palette.window

    // The output's length: the trim less the cuts.
    readonly property real length: model.format.outputLength

    implicitWidth: 360
    implicitHeight: 560

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: preparing.top; bottomMargin: 4 }
        readonly property real ratio: Inspector.aspectRatio(pane.model.playback.canvas)

        Rectangle {
            id: picture
            objectName: "preview"
            visible: pane.model.playback.ready
            anchors.centerIn: parent
            width: Math.min(area.width, area.height * area.ratio)
            height: area.ratio > 0 ? width / area.ratio : 0
            color: "black"

            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("Preview. Tap to play or pause, drag up or down to move the captions.")
            Accessible.description: pane.model.format.canPlacePicture
                                    ? qsTr("Preview. Tap to play or pause, drag up or down to move the captions, sideways to place the picture.")
                                    : qsTr("Preview. Tap to play or pause, drag up or down to move the captions.")

            VideoOutput {
                id: video
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                visible: !pane.model.format.outputEmpty
            }

            // The output is empty: nothing is shown, and the reason is.
            Label {
                objectName: "previewNothing"
                visible: pane.model.format.outputEmpty
                anchors.fill: parent
                anchors.margins: 16
                text: qsTr("Nothing to play: the cuts remove all of the trimmed video. Keep a cut or widen the trim.")
                color: "white"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Binding {
                target: pane.model.playback.player
                property: "videoSink"
                value: video.videoSink
            }

            component Corner: Shape {
                property int turn: 0  // quarter turns clockwise from the top-left corner
                width: 10
                height: 10
                rotation: turn * 90
                ShapePath {
                    fillColor: pane.backdrop
                    strokeColor: "transparent"
                    startX: 0; startY: 0
                    PathLine { x: 10; y: 0 }
                    PathArc { x: 0; y: 10; radiusX: 10; radiusY: 10; direction: PathArc.Counterclockwise }
                    PathLine { x: 0; y: 0 }
                }
            }
            // Where the short-video apps draw their own buttons and text over
            // a vertical video, shaded when asked; the preview only, never
            // the exported video.
            Item {
                id: appButtons
                objectName: "appButtonsArea"
                readonly property var area: pane.model.look.appButtonsArea
                anchors.fill: parent
                visible: pane.model.look.showAppButtons && pane.model.look.appButtonsArea !== undefined
                Accessible.ignored: true

                Rectangle {
                    objectName: "appButtonsBottom"
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: appButtons.area ? parent.height * appButtons.area.bottom : 0
                    color: Qt.rgba(1, 0.25, 0.2, 0.28)
                }
                Rectangle {
                    objectName: "appButtonsRight"
                    anchors.right: parent.right
                    y: appButtons.area ? parent.height * appButtons.area.rightTop : 0
                    width: appButtons.area ? parent.width * appButtons.area.right : 0
                    height: appButtons.area ? parent.height * (1 - appButtons.area.bottom - appButtons.area.rightTop) : 0
                    color: Qt.rgba(1, 0.25, 0.2, 0.28)
                }
            }

            Corner { x: 0; y: 0; turn: 0 }
            Corner { x: picture.width - 10; y: 0; turn: 1 }
            Corner { x: picture.width - 10; y: picture.height - 10; turn: 2 }
            Corner { x: 0; y: picture.height - 10; turn: 3 }

            MouseArea {
                id: gestures
                objectName: "previewGestures"
                anchors.fill: parent
                preventStealing: true
                property point pressedAt
                property bool dragging: false
                // A sideways drag places the picture (when the crop can be
                // placed here), any other drag moves the captions.
                property bool placing: false
                // Where the captions were, and where the crop looked, when the drag began.
                property real startY: 0
                property real startCentre: 0.5

                onPressed: (mouse) => {
                    pressedAt = Qt.point(mouse.x, mouse.y)
                    startY = pane.model.look.styleY
                    startCentre = pane.model.format.pictureCentre()
                    dragging = false
                    placing = false
                }
                onPositionChanged: (mouse) => {
                    const dx = mouse.x - pressedAt.x, dy = mouse.y - pressedAt.y
                    if (!dragging && Inspector.isDrag(dx, dy)) {
                        dragging = true
                        placing = pane.model.format.canPlacePicture && Math.abs(dx) > Math.abs(dy)
                    }
                    if (!dragging)
                        return
                    if (placing)
                        pane.model.format.dragPicture(startCentre, dx / width)
                    else
                        Inspector.placeCaptions(pane.model, mouse.y, height, startY)
                }
                onReleased: if (placing) pane.model.format.endPictureDrag()
                onCanceled: if (placing) pane.model.format.endPictureDrag()
                onClicked: if (!dragging) pane.model.playback.togglePlay()
            }
        }

        Label {
            objectName: "previewError"
            visible: !pane.model.playback.ready && pane.model.errorText !== ""
            anchors.fill: parent
            anchors.margins: 8
            text: pane.model.errorText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        BusyIndicator {
            objectName: "previewBusy"
            anchors.centerIn: parent
            running: visible
            visible: !pane.model.playback.ready && pane.model.errorText === ""
            palette.dark: pane.palette.highlight
            Accessible.name: qsTr("Preparing the preview")
        }
    }

    // While the quick-to-seek copy of the video is made in the background;
    // the preview plays from the video itself meanwhile. Its line is kept
    // when it is empty, so the picture does not change size when the copy
    // is ready and the player goes over to it.
    Label {
        id: preparing
        objectName: "previewPreparing"
        readonly property var fraction: pane.model.playback.previewMediaProgress
        readonly property bool running: fraction !== undefined
        anchors { left: parent.left; right: parent.right; bottom: controls.top; bottomMargin: 4 }
        height: font.pixelSize + 4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 11
        opacity: 0.7
        text: running ? pane.model.playback.previewMediaProgressText : pane.model.playback.previewMediaNote
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
    }

    RowLayout {
        id: controls
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        spacing: 10
        enabled: pane.model.playback.ready

        Button {
            objectName: "playPause"
            highlighted: true
            display: AbstractButton.IconOnly
            icon.source: pane.model.playback.playing ? "icons/pause.svg" : "icons/play.svg"
            icon.width: 22
            icon.height: 22
            icon.color: palette.buttonText
            text: pane.model.playback.playing ? qsTr("Pause") : qsTr("Play")
            enabled: !pane.model.format.outputEmpty
            Accessible.name: text
            onClicked: pane.model.playback.togglePlay()
        }

        Slider {
            objectName: "position"
            Layout.fillWidth: true
            from: 0
            to: Inspector.sliderEnd(0, pane.model.format.outputLength)
            value: pane.model.playback.time
            Accessible.name: qsTr("Position")
            onMoved: pane.model.playback.seek(value)
        }

        Label {
            objectName: "timeReadout"
            // The UI font's digits are of equal width (DejaVu Sans, Noto Sans, Cantarell).
            text: Inspector.timeLabel(pane.model.playback.time) + " / " + Inspector.timeLabel(pane.length)
            font.pixelSize: 12
            Accessible.name: text
        }
    }

    Shortcut {
        sequence: "Space"
        enabled: pane.visible && pane.model.playback.ready
                 && !Inspector.keepsKey(pane.Window.activeFocusItem, Qt.Key_Space)
        onActivated: pane.model.playback.togglePlay()
    }
    Shortcut {
        sequence: "Left"
        enabled: pane.visible && pane.model.playback.ready && !pane.model.playback.playing
                 && !Inspector.keepsKey(pane.Window.activeFocusItem, Qt.Key_Left)
        onActivated: pane.model.playback.seek(pane.model.playback.time - Inspector.frameStep)
    }
    Shortcut {
        sequence: "Right"
        enabled: pane.visible && pane.model.playback.ready && !pane.model.playback.playing
                 && !Inspector.keepsKey(pane.Window.activeFocusItem, Qt.Key_Right)
        onActivated: pane.model.playback.seek(pane.model.playback.time + Inspector.frameStep)
    }
}
