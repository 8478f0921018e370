import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The menu of a caption row's speaker chip: another speaker for this line,
// or for this line and the rest of its turn (the lines after it that the
// same speaker says without a break). Made when it opens and destroyed
// when it closes; its commands name the line by id, so lines changing
// while it is open cannot turn them onto another line.
Menu {
    id: speakerMenu

    required property var editor
    required property string lineID
    required property int current  // the line's speaker, or -1 for nobody

    readonly property var others: editor.speakers.speakers.filter(s => s.index !== current)

    // A speaker's entry: a dot of their colour and their name.
    component SpeakerItem: MenuItem {
        id: entry
        required property var modelData
        required property bool restOfTurn
        objectName: (restOfTurn ? "turnSpeaker-" : "lineSpeaker-") + modelData.index
        text: modelData.name
        Accessible.name: restOfTurn ? qsTr("%1: this line and the rest of this turn").arg(modelData.name)
                                    : qsTr("%1: this line").arg(modelData.name)
        contentItem: RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 10
                implicitHeight: 10
                radius: 5
                color: entry.modelData.colour
                border.color: Qt.rgba(0, 0, 0, 0.25)
            }
            Label {
                Layout.fillWidth: true
                text: entry.text
                color: entry.enabled ? entry.palette.windowText : entry.palette.mid
                elide: Text.ElideRight
            }
        }
        onTriggered: speakerMenu.editor.speakers.setSpeakerForLineID(speakerMenu.lineID, entry.modelData.index, entry.restOfTurn)
    }

    MenuItem {
        objectName: "thisLineHeading"
        text: qsTr("This line")
        enabled: false
        Accessible.name: text
    }
    Instantiator {
        model: speakerMenu.others
        delegate: SpeakerItem { restOfTurn: false }
        // Before the separator, in order.
        onObjectAdded: (i, item) => {
            let at = speakerMenu.count
            for (let k = 0; k < speakerMenu.count; ++k)
                if (speakerMenu.itemAt(k) === separator) at = k
            speakerMenu.insertItem(at, item)
        }
        onObjectRemoved: (i, item) => speakerMenu.removeItem(item)
    }
    MenuSeparator { id: separator }
    MenuItem {
        objectName: "restOfTurnHeading"
        text: qsTr("This line and the rest of this turn")
        enabled: false
        Accessible.name: text
    }
    Instantiator {
        model: speakerMenu.others
        delegate: SpeakerItem { restOfTurn: true }
        onObjectAdded: (i, item) => speakerMenu.addItem(item)
        onObjectRemoved: (i, item) => speakerMenu.removeItem(item)
    }

    onClosed: destroy()
}
