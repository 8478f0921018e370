// The editor of the selected project: the preview beside the inspector when
// wider than 760, above it otherwise. The inspector's tab picker chooses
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

    PreviewPane {
        id: preview
        objectName: "previewPane"
        model: screen.session.model
        x: screen.wide ? 12 : 8
        y: screen.wide ? 12 : 4
        width: screen.wide ? screen.width - inspector.width - 24 : screen.width - 16
        height: screen.wide ? screen.height - 24 : screen.height * 0.46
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
        y: screen.wide ? 0 : preview.y + preview.height
        width: screen.wide ? Math.min(0.44 * screen.width, 430) : screen.width
        height: screen.wide ? screen.height : screen.height - y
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
                    color: "#c0392b"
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
        // view); the other tabs scroll as a whole.
        Loader {
            objectName: "captionsTabArea"
            active: screen.session.tab === "captions"
            visible: active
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
