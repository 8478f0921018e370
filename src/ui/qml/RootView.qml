// The main window's content: the project list beside the detail area (the
// editor of the selected project, or the start screen), with the file
// chooser, the settings sheet, the failed-import alert and the delete
// confirmation.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvana

Item {
    id: root
    required property Browser browser
    required property string supportAddress
    // The project whose name is to be edited once its editor shows (F2 in
    // the list), or "".
    property string renaming: ""
    function renameWhenShown() {
        const screen = editorLoader.item
        if (renaming === "" || !screen || root.browser.selection !== renaming || screen.session !== root.browser.editor)
            return
        renaming = ""
        screen.editName()
    }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        Page {
            id: sidebar
            objectName: "sidebar"
            SplitView.minimumWidth: 220
            SplitView.preferredWidth: 250

            header: ToolBar {
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    Label {
                        text: "Orvana"
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "newProject"
                        text: qsTr("New project")
                        icon.source: "icons/plus.svg"
                        icon.color: palette.buttonText
                        display: AbstractButton.IconOnly
                        Accessible.name: text
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Make captions for a new video")
                        onClicked: root.browser.chooseFile()
                    }
                    ToolButton {
                        objectName: "settings"
                        text: qsTr("Settings")
                        icon.source: "icons/gear.svg"
                        icon.color: palette.buttonText
                        display: AbstractButton.IconOnly
                        Accessible.name: text
                        ToolTip.visible: hovered
                        ToolTip.text: text
                        onClicked: root.browser.showSettings = true
                    }
                }
            }

            ProjectList {
                anchors.fill: parent
                browser: root.browser
                onRenameRequested: projectID => {
                    root.renaming = projectID
                    root.browser.selection = projectID
                    root.renameWhenShown()
                }
            }
        }

        Item {
            objectName: "detail"
            SplitView.fillWidth: true
            Loader {
                anchors.fill: parent
                active: !root.browser.editor
                sourceComponent: emptyStart
            }
            // Built over several frames: the editor takes longer to make
            // than a frame lasts, and the window keeps drawing meanwhile.
            Loader {
                id: editorLoader
                objectName: "editorLoader"
                anchors.fill: parent
                // The session shown. Never set back to none: the screen's
                // bindings may hear of a closed editor before the screen goes.
                property EditorSession session: null
                active: root.browser.editor !== null
                asynchronous: true
                sourceComponent: editorScreen
                onLoaded: root.renameWhenShown()
                Component.onCompleted: session = root.browser.editor
                Connections {
                    target: root.browser
                    function onEditorChanged() {
                        if (root.browser.editor)
                            editorLoader.session = root.browser.editor
                        root.renameWhenShown()
                    }
                }
            }
        }
    }

    Component {
        id: emptyStart
        EmptyStart {
            copying: root.browser.copying
            copyProgress: root.browser.copyProgress
            copyProgressText: root.browser.copyProgressText
            onChooseFile: root.browser.chooseFile()
            onCancelCopy: root.browser.cancelImport()
        }
    }

    Component {
        id: editorScreen
        EditorScreen {
            session: editorLoader.session
        }
    }

    FileDialog {
        id: chooser
        objectName: "videoChooser"
        title: qsTr("Choose a video")
        fileMode: FileDialog.OpenFile
        nameFilters: root.browser.videoNameFilters
        visible: root.browser.pickFile
        onAccepted: root.browser.fileChosen(selectedFile)
        onRejected: root.browser.pickFile = false
    }

    SettingsView {
        objectName: "settingsSheet"
        supportAddress: root.supportAddress
        training: root.browser.voiceTraining
        cache: root.browser.previewMedia
        spellingLanguage: root.browser.editor ? root.browser.editor.model.captions.languageID : ""
        visible: root.browser.showSettings
        onClosed: root.browser.showSettings = false
    }

    Dialog {
        id: alert
        objectName: "errorAlert"
        title: qsTr("Something went wrong")
        anchors.centerIn: Overlay.overlay
        modal: true
        width: 420
        visible: root.browser.errorText !== ""
        onClosed: root.browser.clearError()
        contentItem: Label {
            objectName: "errorMessage"
            text: root.browser.errorText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "errorOK"
                text: qsTr("OK")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: qsTr("Delete this project?")
        anchors.centerIn: Overlay.overlay
        modal: true
        width: 420
        visible: root.browser.confirmDelete !== ""
        focus: true
        onOpened: cancelDelete.forceActiveFocus(Qt.TabFocusReason)
        onClosed: root.browser.cancelDeletion()
        contentItem: Label {
            text: qsTr("The project and its copy of the video are removed from this app. Your original video is not touched.")
            wrapMode: Text.Wrap
        }
        footer: Pane {
            RowLayout {
                anchors.right: parent.right
                spacing: 8
                Button {
                    id: cancelDelete
                    objectName: "cancelDelete"
                    text: qsTr("Cancel")
                    Accessible.name: text
                    onClicked: deleteDialog.reject()
                }
                Button {
                    objectName: "confirmDelete"
                    text: qsTr("Delete")
                    Accessible.name: text
                    onClicked: root.browser.confirmDeletion()
                }
            }
        }
    }

    // The open project's edits cannot be saved and the user chose another
    // project or to quit: ask before they are dropped.
    Dialog {
        id: leaveDialog
        objectName: "leaveDialog"
        title: qsTr("Leave without saving?")
        anchors.centerIn: Overlay.overlay
        modal: true
        width: 420
        visible: root.browser.leaveProblem !== ""
        onClosed: root.browser.stay()
        contentItem: Label {
            objectName: "leaveMessage"
            text: qsTr("%1. Your latest changes will be lost.").arg(root.browser.leaveProblem)
            wrapMode: Text.Wrap
        }
        footer: Pane {
            RowLayout {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "stayHere"
                    text: qsTr("Cancel")
                    Accessible.name: text
                    onClicked: leaveDialog.reject()
                }
                Button {
                    objectName: "leaveAnyway"
                    text: qsTr("Leave Without Saving")
                    Accessible.name: text
                    onClicked: root.browser.leaveAnyway()
                }
            }
        }
    }
}
