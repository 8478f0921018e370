import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

// One caption line: its start time (a click moves the play head there),
// its text (edited as a draft, saved on Return or when the field loses
// the focus, and only when it changed) and its options menu.
//
// A delegate of the captions list: the line's roles come in as required
// properties; `editor` is the editor model (the name `model` is taken by
// the list's own row model in a delegate).
Rectangle {
    id: row

    required property var editor
    required property int index
    required property string lineID
    required property string text
    required property double start
    required property var words
    // Where the options menu lives (outside the row, which an edit may remove).
    required property Item menuHost
    property bool current: editor.currentLineIndex === index

    implicitHeight: layout.implicitHeight + 12
    radius: 8
    color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, current ? 0.18 : 0.05)

    // The draft follows the line while the user is not typing in it.
    onTextChanged: if (!field.activeFocus) field.text = text

    function commit() {
        if (field.text !== row.text) row.editor.setTextForLineID(field.text, row.lineID)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 6
        spacing: 8

        ToolButton {
            objectName: "time-" + row.index
            Layout.minimumWidth: 44
            text: Inspector.timeLabel(row.start, true)
            font.pixelSize: 12
            palette.buttonText: row.palette.highlight
            Accessible.name: text
            onClicked: row.editor.seek(row.start - row.editor.trimStart)
        }

        TextField {
            id: field
            objectName: "line-" + row.index
            Layout.fillWidth: true
            placeholderText: "Caption"
            Accessible.name: "Caption"
            Component.onCompleted: text = row.text
            onAccepted: row.commit()
            onActiveFocusChanged: if (!activeFocus) row.commit()
        }

        ToolButton {
            id: options
            objectName: "options-" + row.index
            display: AbstractButton.IconOnly
            icon.source: "icons/options.svg"
            icon.color: row.palette.highlight
            text: "Caption options"
            Accessible.name: text
            onClicked: {
                const menu = menuComponent.createObject(row.menuHost, {
                    editor: row.editor, lineID: row.lineID, words: row.words,
                    nextLineID: row.editor.lineIDAfter(row.lineID)
                })
                const at = options.mapToItem(row.menuHost, 0, options.height)
                menu.popup(at.x, at.y)
            }
        }
    }

    Component {
        id: menuComponent
        CaptionMenu {}
    }
}
