// The sidebar list: one row per project, newest change first, with its
// name, trimmed length and number of caption lines; a context menu deletes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

ListView {
    id: list
    objectName: "projectList"
    required property Browser browser

    clip: true
    model: browser.projects
    Accessible.name: qsTr("Projects")
    ScrollBar.vertical: ScrollBar {}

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

        objectName: "project-" + name
        width: ListView.view.width
        highlighted: list.browser.selection === projectID
        text: name
        Accessible.name: name
        onClicked: list.browser.selection = projectID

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
                Image {
                    source: "icons/film.svg"
                    sourceSize: Qt.size(12, 12)
                }
                Label {
                    objectName: "length"
                    text: row.length
                    font.pixelSize: 11
                    color: row.highlighted ? palette.highlightedText : palette.highlight
                }
                Image {
                    source: "icons/captions.svg"
                    sourceSize: Qt.size(12, 12)
                }
                Label {
                    objectName: "lineCount"
                    text: row.lineCount
                    font.pixelSize: 11
                    color: row.highlighted ? palette.highlightedText : palette.highlight
                }
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: rowMenu.popup()
        }
        Keys.onMenuPressed: rowMenu.popup()

        Menu {
            id: rowMenu
            objectName: "projectMenu"
            MenuItem {
                objectName: "deleteProject"
                text: qsTr("Delete…")
                Accessible.name: text
                icon.source: "icons/trash.svg"
                onTriggered: list.browser.requestDelete(row.projectID)
            }
        }
    }
}
