import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// "More fonts…": every font family installed for the user, each name drawn
// in its own face (in the interface font when the face lacks its letters), narrowed by what is typed in the search field. Choosing
// a name closes the dialog and hands the family on; the button beside it
// lists the family's styles (Bold, Black, Condensed Bold, …), each drawn in
// itself, and choosing one hands on "Family:style=Style".
Dialog {
    id: dialog

    signal chosen(string font)

    // The family whose styles are shown; empty for the list of families.
    property string family: ""
    readonly property var styles: family === "" ? [] : Inspector.familyStyles(family)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 420, 420)
    height: Math.min(parent ? parent.height - 40 : 520, 520)
    modal: true
    title: family === "" ? qsTr("More fonts") : family
    standardButtons: Dialog.Cancel

    onAboutToShow: {
        family = ""
        search.text = ""
    }
    onOpened: search.forceActiveFocus()

    function choose(font) {
        dialog.chosen(font)
        dialog.close()
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: dialog.family === "" ? 0 : 1

        ColumnLayout {
            spacing: 8

            TextField {
                id: search
                objectName: "fontSearch"
                Layout.fillWidth: true
                placeholderText: qsTr("Search the installed fonts")
                Accessible.name: qsTr("Search fonts")
            }
            ListView {
                id: list
                objectName: "fontFamilies"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: Inspector.familiesMatching(search.text)
                ScrollBar.vertical: ScrollBar {}
                delegate: RowLayout {
                    required property string modelData
                    width: ListView.view.width
                    spacing: 0
                    ItemDelegate {
                        objectName: "family-" + modelData
                        Layout.fillWidth: true
                        text: modelData
                        font: Inspector.nameFont(modelData)
                        Accessible.name: modelData
                        onClicked: dialog.choose(modelData)
                    }
                    ToolButton {
                        objectName: "styles-" + modelData
                        text: qsTr("Styles ›")
                        Accessible.name: qsTr("Styles of %1").arg(modelData)
                        onClicked: dialog.family = modelData
                    }
                }
            }
            Label {
                visible: list.count === 0
                text: qsTr("No installed font has that name.")
                opacity: 0.75
            }
        }

        ColumnLayout {
            spacing: 8

            Button {
                objectName: "allFonts"
                text: qsTr("‹ All fonts")
                Accessible.name: qsTr("All fonts")
                onClicked: {
                    dialog.family = ""
                    search.forceActiveFocus()
                }
            }
            ListView {
                id: styleList
                objectName: "fontStyles"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: dialog.styles
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property string modelData
                    objectName: "fontStyle-" + modelData
                    width: ListView.view.width
                    text: dialog.family + " " + modelData
                    font: Inspector.nameFont(dialog.family, modelData)
                    Accessible.name: dialog.family + " " + modelData
                    onClicked: dialog.choose(Inspector.fontName(dialog.family, modelData))
                }
            }
            Label {
                visible: styleList.count === 0
                text: qsTr("This family has no styles to choose from.")
                opacity: 0.75
            }
        }
    }
}
