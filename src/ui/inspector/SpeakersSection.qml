import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The captions tab's Speakers section: each speaker's colour, name (edited
// in place, kept on Return or when the field loses the focus) and how many
// captions they say, with "Merge into…" another speaker; then "Find
// speakers again" with how many to look for (Auto, 1–6), and the search's
// progress while it runs. With no speakers only the search is shown.
ColumnLayout {
    id: section

    required property var model
    // A speech job runs (this search or another): none may start.
    required property bool working
    readonly property var speakers: model.speakers
    readonly property bool any: speakers.count > 0

    spacing: 8

    Label {
        visible: section.any
        text: qsTr("Speakers")
        font.bold: true
        font.pixelSize: 15
    }

    Repeater {
        model: section.speakers.list
        delegate: RowLayout {
            id: entry
            required property int speakerIndex
            required property string name
            required property color colour
            required property int lineCount
            Layout.fillWidth: true
            spacing: 6

            ColourWell {
                objectName: "speakerColour-" + entry.speakerIndex
                titled: false
                // The swatch alone, without a button's usual breadth.
                Layout.preferredWidth: implicitContentWidth + leftPadding + rightPadding
                text: qsTr("Colour of %1").arg(entry.name)
                colour: entry.colour
                onPicked: (c) => section.speakers.setColour(entry.speakerIndex, c)
            }
            TextField {
                id: nameField
                objectName: "speakerName-" + entry.speakerIndex
                Layout.fillWidth: true
                Layout.minimumWidth: 96
                text: entry.name
                placeholderText: qsTr("Name")
                Accessible.name: qsTr("Name of speaker %1").arg(entry.speakerIndex + 1)
                onEditingFinished: {
                    section.speakers.rename(entry.speakerIndex, nameField.text)
                    // A name refused (an empty one) shows the kept name again.
                    nameField.text = Qt.binding(() => entry.name)
                }
            }
            Label {
                objectName: "speakerLines-" + entry.speakerIndex
                // As wide for every speaker, so that the names line up.
                Layout.minimumWidth: widest.width
                text: entry.lineCount === 1 ? qsTr("1 caption") : qsTr("%n captions", "", entry.lineCount)
                font.pixelSize: 11
                opacity: 0.75
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Button {
                id: mergeButton
                objectName: "mergeSpeaker-" + entry.speakerIndex
                text: qsTr("Merge into…")
                enabled: !section.working
                Accessible.name: qsTr("Merge %1 into…").arg(entry.name)
                onClicked: {
                    const menu = mergeMenu.createObject(mergeButton, {from: entry.speakerIndex})
                    menu.popup(0, mergeButton.height)
                }
            }
        }
    }

    RowLayout {
        visible: !section.speakers.finding
        spacing: 8
        ComboBox {
            id: count
            objectName: "speakerCount"
            textRole: "text"
            valueRole: "value"
            model: [
                { value: 0, text: qsTr("Auto") },
                { value: 1, text: "1" }, { value: 2, text: "2" }, { value: 3, text: "3" },
                { value: 4, text: "4" }, { value: 5, text: "5" }, { value: 6, text: "6" }
            ]
            displayText: qsTr("Speakers: %1").arg(currentText)
            // Wide enough for the longest it shows, in any language.
            Layout.preferredWidth: Math.max(implicitWidth, countText.width + 48)
            Accessible.name: qsTr("How many speakers")
        }
        Button {
            objectName: "findSpeakers"
            Layout.fillWidth: true
            text: qsTr("Find speakers again")
            enabled: section.model.captions.lineCount > 0 && !section.working
            Accessible.name: text
            onClicked: section.speakers.findAgain(count.currentValue)
        }
    }
    ProgressBar {
        objectName: "speakersProgress"
        visible: section.speakers.finding
        Layout.fillWidth: true
        indeterminate: section.speakers.progress === undefined
        value: section.speakers.progress === undefined ? 0 : section.speakers.progress
        Accessible.name: qsTr("Finding speakers")
    }
    Label {
        objectName: "speakersNote"
        visible: text !== "" && !section.speakers.finding
        Layout.fillWidth: true
        text: section.speakers.note
        font.pixelSize: 11
        opacity: 0.75
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    TextMetrics {
        id: countText
        font: count.font
        text: qsTr("Speakers: %1").arg(qsTr("Auto"))
    }

    TextMetrics {
        id: widest
        font.pixelSize: 11
        text: qsTr("%n captions", "", 888)
    }

    Component {
        id: mergeMenu
        Menu {
            id: menu
            required property int from
            Instantiator {
                model: section.speakers.speakers.filter(s => s.index !== menu.from)
                delegate: MenuItem {
                    id: into
                    required property var modelData
                    objectName: "mergeInto-" + modelData.index
                    text: modelData.name
                    Accessible.name: text
                    onTriggered: section.speakers.mergeInto(menu.from, into.modelData.index)
                }
                onObjectAdded: (i, item) => menu.insertItem(i, item)
                onObjectRemoved: (i, item) => menu.removeItem(item)
            }
            onClosed: destroy()
        }
    }
}
