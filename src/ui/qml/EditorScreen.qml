// The editor of the selected project: the preview beside the inspector when
// wider than 760, above it otherwise, and the timeline under the preview,
// the editor's full width, its height dragged at its top edge (a thin bar
// when the window is low). The inspector's tab picker chooses
// between the captions, style, format and export tabs. Its session (and so
// its editor model) is made, loaded and closed by the browser.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Dialogs
import Orvana
import Orvana.Inspector

Item {
    id: screen
    objectName: "editorScreen"
    required property EditorSession session
    readonly property bool wide: width > 760
    // The timeline's height: what the user dragged it to, a thin bar in a low
    // window. Stacked under the preview it shares the height with the
    // inspector as well, so it turns thin sooner there.
    property real timelineWanted: 130
    readonly property bool low: height < (wide ? 560 : 760)
    readonly property real timelineHeight: low ? 28 : Math.max(28, Math.min(timelineWanted, height * 0.45))

    // Shows the Format tab with the project's name selected, to type over.
    function editName() {
        screen.session.tab = "format"
        if (tabLoader.item)
            tabLoader.item.editName()
    }

    PreviewPane {
        id: preview
        objectName: "previewPane"
        model: screen.session.model
        x: screen.wide ? 12 : 8
        y: screen.wide ? 12 : 4
        width: screen.wide ? screen.width - inspector.width - 24 : screen.width - 16
        height: screen.wide ? screen.height - timelineArea.height - 24 : screen.height * 0.46
    }

    Item {
        id: timelineArea
        objectName: "timelineArea"
        x: 0
        y: screen.wide ? screen.height - height : preview.y + preview.height + 4
        width: screen.width
        height: screen.timelineHeight + 12

        // The edge above the strip: dragged up or down, it sets the strip's height.
        MouseArea {
            objectName: "timelineResize"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 6
            enabled: screen.height >= 560
            cursorShape: Qt.SizeVerCursor
            preventStealing: true
            property real pressedY: 0
            property real startHeight: 0
            onPressed: (mouse) => { pressedY = mapToItem(screen, 0, mouse.y).y; startHeight = screen.timelineHeight }
            onPositionChanged: (mouse) => {
                const y = mapToItem(screen, 0, mouse.y).y
                screen.timelineWanted = Math.max(28, Math.min(startHeight + pressedY - y, screen.height * 0.45))
            }
            Accessible.role: Accessible.Separator
            Accessible.name: qsTr("Timeline height")
        }

        Timeline {
            objectName: "timelinePane"
            model: screen.session.model
            anchors { fill: parent; topMargin: 6; bottomMargin: 6; leftMargin: 8; rightMargin: 8 }
        }
    }

    Rectangle {
        objectName: "inspectorBackground"
        visible: screen.wide
        anchors.fill: inspector
        color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.04)
    }

    ColumnLayout {
        id: inspector
        objectName: "inspector"
        x: screen.wide ? screen.width - width : 0
        y: screen.wide ? 0 : timelineArea.y + timelineArea.height
        width: screen.wide ? Math.min(0.44 * screen.width, 430) : screen.width
        height: screen.wide ? screen.height - timelineArea.height : screen.height - y
        spacing: 0

        // Said once, and kept in view while the edits are only in memory.
        Pane {
            objectName: "saveProblemBar"
            visible: screen.session.model.saveProblem !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 10
            RowLayout {
                anchors.fill: parent
                spacing: 8
                Label {
                    objectName: "saveProblem"
                    text: screen.session.model.saveProblem
                    color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Button {
                    objectName: "retrySave"
                    text: qsTr("Retry")
                    Accessible.name: qsTr("Retry saving")
                    onClicked: screen.session.model.retrySave()
                }
            }
        }

        TabBar {
            id: tabs
            objectName: "tabs"
            Accessible.name: qsTr("Section")
            Layout.fillWidth: true
            Layout.margins: 10
            readonly property int chosen: screen.session.tabs.indexOf(screen.session.tab)
            currentIndex: chosen
            Repeater {
                // A button added while the screen is built moves the
                // current index along; the session's tab decides.
                onItemAdded: tabs.currentIndex = Qt.binding(() => tabs.chosen)
                model: screen.session.tabTitles
                TabButton {
                    required property string modelData
                    required property int index
                    objectName: "tab-" + screen.session.tabs[index]
                    text: modelData
                    Accessible.name: modelData
                    onClicked: screen.session.tab = screen.session.tabs[index]
                }
            }
        }

        // The captions tab scrolls its own rows (built as they come into
        // view); the other tabs scroll as a whole. Made when first shown,
        // then kept while the screen lasts: building the list of an hour's
        // captions again at each visit took longer than a frame.
        Loader {
            objectName: "captionsTabArea"
            active: visible || item !== null
            visible: screen.session.tab === "captions"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            sourceComponent: captionsTab
        }

        ScrollView {
            id: scroll
            objectName: "inspectorScroll"
            visible: screen.session.tab !== "captions"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Loader {
                id: tabLoader
                x: 14
                width: scroll.availableWidth - 28
                active: scroll.visible
                sourceComponent: {
                    switch (screen.session.tab) {
                    case "style": return styleTab
                    case "format": return formatTab
                    default: return exportTab
                    }
                }
            }
        }
    }

    // The long jobs, told to screen readers at a few steps (ui/announcer.h).
    JobAnnouncer {
        objectName: "captionsAnnouncer"
        job: qsTr("Making captions")
        progress: screen.session.model.status === undefined ? undefined
                  : screen.session.model.statusFraction === undefined ? 0 : screen.session.model.statusFraction
        problem: screen.session.model.errorText
    }
    JobAnnouncer {
        objectName: "exportAnnouncer"
        job: qsTr("Export")
        progress: screen.session.model.output.exportFraction
        problem: screen.session.model.errorText
        succeeded: screen.session.model.output.exportedVideo !== ""
    }
    JobAnnouncer {
        objectName: "previewCopyAnnouncer"
        job: qsTr("Preparing smooth playback")
        progress: screen.session.model.playback.previewMediaProgress
    }
    JobAnnouncer {
        objectName: "speakerAnnouncer"
        job: qsTr("Finding the speaker")
        progress: screen.session.model.format.facesProgress
        problem: screen.session.model.format.facesProblem
    }

    Component { id: captionsTab; CaptionsTab { objectName: "captionsTab"; model: screen.session.model } }
    Component { id: styleTab; StyleTab { objectName: "styleTab"; model: screen.session.model } }
    Component { id: formatTab; FormatTab { objectName: "formatTab"; model: screen.session.model } }
    Component { id: exportTab; ExportTab { session: screen.session } }

    // Made when first needed, then kept: building a file dialog takes
    // longer than a frame, and most visits to a project never save a file.
    Loader {
        active: screen.session.showExporter || item !== null
        sourceComponent: FileDialog {
            objectName: "saveDialog"
            title: qsTr("Save")
            fileMode: FileDialog.SaveFile
            nameFilters: screen.session.nameFilters
            selectedFile: screen.session.suggestedFile
            visible: screen.session.showExporter
            onAccepted: screen.session.saveTo(selectedFile)
            onRejected: screen.session.showExporter = false
        }
    }
}
