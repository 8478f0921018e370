// The application window: title, sizes, the menus, and the browser as
// its content. A drop of files anywhere on the window starts an import.
import QtQuick
import QtQuick.Controls
import Orvana

ApplicationWindow {
    id: window
    objectName: "main"
    required property Browser browser

    title: "Orvana"
    width: 1180
    height: 760
    minimumWidth: 960
    minimumHeight: 620
    visible: true
    // The system's light or dark palette, with the accent as its highlight.
    palette.highlight: support.accent
    palette.highlightedText: "white"

    Support { id: support }

    menuBar: MenuBar {
        objectName: "menuBar"
        Accessible.role: Accessible.MenuBar
        Accessible.name: qsTr("Menu bar")
        // Each menu's title read as a word, without the ampersand that marks
        // its Alt key.
        delegate: MenuBarItem {
            Accessible.name: menu ? menu.title.replace("&", "") : ""
        }
        Menu {
            objectName: "fileMenu"
            title: qsTr("&File")
            Action {
                objectName: "newProjectAction"
                text: qsTr("New Project from a Video…")
                shortcut: StandardKey.New
                onTriggered: window.browser.chooseFile()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: qsTr("Quit")
                // Spelled out: not every platform theme binds StandardKey.Quit.
                shortcut: "Ctrl+Q"
                // Closing the only window ends the program, just as closing
                // it from its title bar does: one way out for both.
                onTriggered: window.close()
            }
        }
        Menu {
            id: editMenu
            objectName: "editMenu"
            title: qsTr("&Edit")
            // The open editor's model; the items are disabled without one.
            readonly property var model: window.browser.editor ? window.browser.editor.model : null
            Action {
                objectName: "undoAction"
                text: editMenu.model ? editMenu.model.undoText : qsTr("Undo")
                enabled: editMenu.model !== null && editMenu.model.canUndo
                // A focused text field takes these keys for its own text first.
                shortcut: StandardKey.Undo
                onTriggered: editMenu.model.undo()
            }
            Action {
                id: redoAction
                objectName: "redoAction"
                text: editMenu.model ? editMenu.model.redoText : qsTr("Redo")
                enabled: editMenu.model !== null && editMenu.model.canRedo
                shortcut: "Ctrl+Shift+Z"
                onTriggered: editMenu.model.redo()
            }
        }
        Menu {
            objectName: "helpMenu"
            title: qsTr("&Help")
            Action {
                objectName: "requestFeatureAction"
                text: qsTr("Request a feature")
                onTriggered: support.requestFeature()
            }
        }
    }

    // Ctrl+Y redoes too, as it does in most editors.
    Shortcut {
        sequence: "Ctrl+Y"
        enabled: redoAction.enabled
        onActivated: redoAction.trigger()
    }

    RootView {
        anchors.fill: parent
        browser: window.browser
        supportAddress: support.address
    }

    // A ring around the control that has the keyboard's focus, above
    // everything but the pointer, in both looks: Fusion marks keyboard
    // focus on few of its controls, and faintly (a text field's frame is
    // hardly lighter in the dark look). A text field is ringed however it
    // got the focus, as typing goes there; the project list rings its
    // current row itself.
    Rectangle {
        id: focusRing
        objectName: "focusRing"
        parent: Overlay.overlay
        z: 10000
        readonly property Item target: window.activeFocusControl
        visible: target !== null && target.visible
                 && (target.visualFocus === true || (target.cursorVisible !== undefined && target.activeFocus))
        color: "transparent"
        border.width: 2
        border.color: palette.link
        radius: 3
        // Where the target is now: looked at again after every frame's
        // animations, so a ring follows its control as views scroll.
        function place() {
            if (!visible)
                return
            const at = target.mapToItem(parent, 0, 0)
            x = at.x - 2
            y = at.y - 2
            width = target.width + 4
            height = target.height + 4
        }
        onTargetChanged: place()
        onVisibleChanged: place()
        Connections {
            target: window
            function onAfterAnimating() { focusRing.place() }
        }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (window.browser.drop(drop.urls))
                drop.accept(Qt.CopyAction)
        }
    }

    // Edits that cannot be saved are not dropped without asking.
    onClosing: close => {
        if (!window.browser.mayClose())
            close.accepted = false
    }
    Connections {
        target: window.browser
        function onCloseConfirmed() { window.close() }
    }

    Component.onCompleted: browser.start()
}
