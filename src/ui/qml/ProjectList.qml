// The sidebar list: one row per project, newest change first, with its
// name, trimmed length and number of caption lines; a context menu deletes.
//
// By keyboard the list is one stop in the Tab order: the arrows move its
// current row (ringed while the list has the focus), Return opens that
// project, F2 opens it with its name ready to type over (the Format tab's
// name field), Delete asks before deleting it, and the Menu key opens its
// menu.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Orvana

ListView {
    id: list
    objectName: "projectList"
    required property Browser browser
    // F2 on a row: the project is opened and its name is to be edited.
    signal renameRequested(string projectID)

    clip: true
    model: browser.projects
    Accessible.name: qsTr("Projects")
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}
    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    highlightMoveDuration: 0
    // The row the arrows start from is the open project's.
    currentIndex: -1
    onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = Math.max(0, browser.projects.indexOf(browser.selection))

    readonly property var currentRow: currentItem
    Keys.onReturnPressed: if (currentRow) list.browser.selection = currentRow.projectID
    Keys.onEnterPressed: if (currentRow) list.browser.selection = currentRow.projectID
    Keys.onPressed: event => {
        if (!currentRow) return
        if (event.key === Qt.Key_F2) {
            list.renameRequested(currentRow.projectID)
            event.accepted = true
        } else if (event.key === Qt.Key_Delete) {
            list.browser.requestDelete(currentRow.projectID)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu) {
            currentRow.openMenu()
            event.accepted = true
        }
    }

    Label {
        objectName: "emptyList"
        visible: list.count === 0
        anchors.fill: parent
        anchors.margins: 16
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Your projects appear here.")
        font.pixelSize: 13
        color: palette.placeholderText
        wrapMode: Text.Wrap
    }

    delegate: ItemDelegate {
        id: row
        required property string projectID
        required property string name
        required property string length
        required property int lineCount

        required property int index
        objectName: "project-" + name
        width: ListView.view.width
        highlighted: list.browser.selection === projectID
        text: name
        Accessible.name: name
        Accessible.selectable: true
        Accessible.selected: highlighted
        Accessible.focused: ListView.isCurrentItem && list.activeFocus
        // Reached through the list, which keeps the keyboard's focus.
        focusPolicy: Qt.NoFocus
        // A click puts the keyboard in the list too, so the arrows go on from there.
        onClicked: {
            list.currentIndex = index
            list.forceActiveFocus(Qt.MouseFocusReason)
            list.browser.selection = projectID
        }
        onHighlightedChanged: if (highlighted) list.currentIndex = index
        Component.onCompleted: if (highlighted) list.currentIndex = index

        function openMenu() { rowMenu.popup(row, 0, row.height) }

        // The keyboard's place in the list.
        Rectangle {
            objectName: "rowFocus"
            anchors.fill: parent
            anchors.margins: 1
            visible: row.ListView.isCurrentItem && list.activeFocus
            color: "transparent"
            border.width: 2
            border.color: row.highlighted ? row.palette.highlightedText : row.palette.link
            radius: 2
        }

        contentItem: ColumnLayout {
            spacing: 3
            Label {
                text: row.name
                font.bold: true
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.highlighted ? palette.highlightedText : palette.windowText
                Layout.fillWidth: true
                Layout.topMargin: 2
            }
            RowLayout {
                spacing: 8
                Layout.bottomMargin: 2
                IconImage {
                    source: "icons/film.svg"
                    sourceSize: Qt.size(12, 12)
                    color: row.highlighted ? palette.highlightedText : palette.link
                }
                Label {
                    objectName: "length"
                    text: row.length
                    font.pixelSize: 11
                    color: row.highlighted ? palette.highlightedText : palette.link
                }
                IconImage {
                    source: "icons/captions.svg"
                    sourceSize: Qt.size(12, 12)
                    color: row.highlighted ? palette.highlightedText : palette.link
                }
                Label {
                    objectName: "lineCount"
                    text: row.lineCount
                    font.pixelSize: 11
                    color: row.highlighted ? palette.highlightedText : palette.link
                }
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: rowMenu.popup()
        }

        Menu {
            id: rowMenu
            objectName: "projectMenu"
            MenuItem {
                objectName: "deleteProject"
                text: qsTr("Delete…")
                Accessible.name: text
                icon.source: "icons/trash.svg"
                icon.color: palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
                onTriggered: list.browser.requestDelete(row.projectID)
            }
        }
    }
}
