import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// The style tab: the eight caption looks as tiles, then the font, size,
// colours, position, capital letters and the emphasis words of the
// project's caption style. Every control writes one field through the
// model; the model refreshes the preview and saves.
ColumnLayout {
    id: tab

    required property var model
    readonly property color accent: palette.highlight
    // The accent as text and lines on the window: lighter in the dark look.
    readonly property color accentText: palette.link

    spacing: 14

    Label {
        Layout.topMargin: 4
        text: qsTr("Style")
        font.bold: true
        font.pixelSize: 15
    }

    GridLayout {
        id: grid
        objectName: "styleGrid"
        Layout.fillWidth: true
        // As many columns of at least 92 as fit, 8 apart.
        columns: Math.max(1, Math.floor((width + columnSpacing) / (92 + columnSpacing)))
        columnSpacing: 8
        rowSpacing: 8

        Repeater {
            model: Inspector.styleKinds
            delegate: Button {
                id: tile
                required property var modelData
                readonly property bool selected: modelData.kind === tab.model.look.styleKind
                objectName: "style-" + modelData.kind
                Layout.fillWidth: true
                Layout.minimumWidth: 92
                Layout.minimumHeight: 54
                display: AbstractButton.TextUnderIcon
                text: modelData.title
                icon.source: "icons/" + modelData.kind + ".svg"
                icon.width: 20
                icon.height: 20
                icon.color: selected ? "white" : tab.accentText
                font.pixelSize: 11
                spacing: 4
                palette.buttonText: selected ? "white" : tab.accentText
                Accessible.name: text
                Accessible.role: Accessible.Button
                Accessible.selectable: true
                Accessible.selected: selected
                background: Rectangle {
                    radius: 10
                    color: tile.selected ? tab.accent
                                         : Qt.rgba(tab.accent.r, tab.accent.g, tab.accent.b, tile.down ? 0.2 : 0.1)
                    border.color: tile.visualFocus ? tab.accentText : "transparent"
                }
                onClicked: tab.model.look.applyPreset(modelData.kind)
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Label { text: qsTr("Font") }
        ComboBox {
            id: fontMenu
            objectName: "font"
            Layout.fillWidth: true
            readonly property var choices: Inspector.fontChoices(tab.model.look.font)
            model: choices
            textRole: "title"
            valueRole: "id"
            currentIndex: Inspector.indexOf(choices, "id", tab.model.look.font)
            Accessible.name: qsTr("Font")
            onActivated: {
                if (currentValue === "more") {
                    fontsDialog.open()
                    currentIndex = Qt.binding(() => Inspector.indexOf(choices, "id", tab.model.look.font))
                } else {
                    tab.model.look.font = currentValue
                }
            }
        }
    }
    Label {
        objectName: "missingFont"
        Layout.fillWidth: true
        visible: text !== ""
        text: Inspector.missingFontNote(tab.model.look.font)
        wrapMode: Text.Wrap
        font.pixelSize: 11
        opacity: 0.75
    }
    FontsDialog {
        id: fontsDialog
        objectName: "fontsDialog"
        onChosen: font => tab.model.look.font = font
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label { text: qsTr("Size") }
        Slider {
            id: size
            objectName: "size"
            Layout.fillWidth: true
            from: 0.04
            to: 0.14
            value: tab.model.look.size
            Accessible.name: qsTr("Size")
            onMoved: {
                tab.model.look.size = value
                value = Qt.binding(() => tab.model.look.size)
            }
        }
    }

    ColourWell {
        objectName: "textColour"
        Layout.fillWidth: true
        text: qsTr("Text colour")
        colour: tab.model.look.textColor
        onPicked: (c) => tab.model.look.textColor = c
    }
    ColourWell {
        objectName: "highlightColour"
        Layout.fillWidth: true
        text: qsTr("Spoken word and emphasis colour")
        colour: tab.model.look.highlightColor
        onPicked: (c) => tab.model.look.highlightColor = c
    }
    ColourWell {
        objectName: "thirdColour"
        readonly property bool box: Inspector.usesBoxColour(tab.model.look.styleKind)
        Layout.fillWidth: true
        text: box ? qsTr("Box colour") : qsTr("Outline colour")
        colour: box ? tab.model.look.boxColor : tab.model.look.outlineColor
        onPicked: (c) => {
            if (box) tab.model.look.boxColor = c
            else tab.model.look.outlineColor = c
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Label { text: qsTr("Position") }
        Segments {
            objectName: "position"
            Layout.fillWidth: true
            title: qsTr("Position")
            options: Inspector.positions
            value: Inspector.positionFor(tab.model.look.styleY)
            onPicked: (v) => tab.model.look.setPosition(v)
        }
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("You can also drag up or down on the preview to place the captions exactly.")
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
    }
    // Vertical videos only: the apps that show them cover their lower part.
    Switch {
        objectName: "showAppButtons"
        visible: tab.model.look.appButtonsArea !== undefined
        text: qsTr("Show app buttons area")
        checked: tab.model.look.showAppButtons
        Accessible.name: text
        Accessible.description: qsTr("Shades where video apps put their buttons and text, in the preview only")
        onToggled: {
            tab.model.look.showAppButtons = checked
            checked = Qt.binding(() => tab.model.look.showAppButtons)
        }
    }
    Label {
        visible: tab.model.look.appButtonsArea !== undefined
        Layout.fillWidth: true
        text: qsTr("Bottom keeps the captions above the apps' text. Drag on past it to put them there anyway.")
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
    }
    Switch {
        objectName: "clearOfButtons"
        visible: tab.model.look.appButtonsArea !== undefined
        text: qsTr("Keep lines clear of the side buttons")
        checked: tab.model.look.clearOfButtons
        Accessible.name: text
        Accessible.description: qsTr("Lines beside the apps' buttons on the right are wrapped short of them")
        onToggled: {
            tab.model.look.clearOfButtons = checked
            checked = Qt.binding(() => tab.model.look.clearOfButtons)
        }
    }

    Switch {
        objectName: "uppercase"
        text: qsTr("Capital letters")
        checked: tab.model.look.uppercase
        Accessible.name: text
        onToggled: {
            tab.model.look.uppercase = checked
            checked = Qt.binding(() => tab.model.look.uppercase)
        }
    }

    // Only a project with speakers has lines to colour so.
    Switch {
        objectName: "colourBySpeaker"
        text: qsTr("Colour by speaker")
        enabled: tab.model.speakers.count > 0
        checked: tab.model.look.colourBySpeaker
        Accessible.name: text
        Accessible.description: qsTr("Each speaker's captions in that speaker's colour")
        onToggled: {
            tab.model.look.colourBySpeaker = checked
            checked = Qt.binding(() => tab.model.look.colourBySpeaker)
        }
    }

    MenuSeparator { Layout.fillWidth: true; padding: 0 }

    Label {
        text: qsTr("Emphasis words")
        font.bold: true
        font.pixelSize: 15
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Words with emphasis are shown in the spoken-word colour, and bigger in the Big word style. Choose them per caption from its … menu, or:")
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
    }
    RowLayout {
        Button {
            objectName: "autoEmphasis"
            text: qsTr("Pick them for me")
            Accessible.name: text
            onClicked: tab.model.captions.autoEmphasis()
        }
        Button {
            objectName: "clearEmphasis"
            text: qsTr("Clear all")
            Accessible.name: text
            onClicked: tab.model.captions.clearEmphasis()
        }
    }
}
