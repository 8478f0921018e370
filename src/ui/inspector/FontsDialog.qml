import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// "More fonts…": every font family installed for the user, each name drawn
// in its own face, narrowed by what is typed in the search field. Choosing
// one closes the dialog and hands the family on.
Dialog {
    id: dialog

    signal chosen(string family)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 420, 420)
    height: Math.min(parent ? parent.height - 40 : 520, 520)
    modal: true
    title: "More fonts"
    standardButtons: Dialog.Cancel

    onAboutToShow: search.text = ""
    onOpened: search.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: search
            objectName: "fontSearch"
            Layout.fillWidth: true
            placeholderText: "Search the installed fonts"
            Accessible.name: "Search fonts"
        }
        ListView {
            id: list
            objectName: "fontFamilies"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: Inspector.familiesMatching(search.text)
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                required property string modelData
                objectName: "family-" + modelData
                width: ListView.view.width
                text: modelData
                font.family: modelData
                font.pixelSize: 16
                Accessible.name: modelData
                onClicked: {
                    dialog.chosen(modelData)
                    dialog.close()
                }
            }
        }
        Label {
            visible: list.count === 0
            text: "No installed font has that name."
            opacity: 0.75
        }
    }
}
