import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Find and replace over the captions, at the top of the Captions tab: the
// query with the count ("3 of 12"), Previous and Next, and with the replace
// field shown, Replace and Replace All. The editor's find part
// (captions.find) holds every field and finds the matches; the bar shows
// them and forwards what the user does.
//
// Keys: Return and Shift+Return go to the next and previous match,
// Escape closes the bar. Going to a match moves the play head to its line,
// which becomes the current one, and asks the tab to show the line's row
// (showLine).
FocusScope {
    id: bar

    required property var model
    readonly property var find: model.captions.find
    // The replace field and its buttons are shown.
    property bool replacing: false

    // The row of the line of the match the user went to.
    signal showLine(int row)

    // Made when the bar opens: a layout made hidden would keep the sizes it
    // had then.
    visible: find.open
    implicitHeight: content.item ? content.implicitHeight + 16 : 0

    // Opens the bar (with the replace field, or without it) and puts the
    // cursor in the query.
    function show(withReplace) {
        replacing = withReplace
        find.open = true
        content.item.startTyping()
    }

    function close() {
        find.open = false
    }

    function go(backwards) {
        if (backwards) find.previous()
        else find.next()
    }

    Keys.onEscapePressed: close()

    Connections {
        target: bar.find
        function onChosen() {
            bar.model.playback.seekToLine(bar.find.currentLineID)
            bar.showLine(bar.find.currentLine)
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        radius: 8
        color: Qt.rgba(bar.palette.highlight.r, bar.palette.highlight.g, bar.palette.highlight.b, 0.05)
        border.color: bar.palette.mid
    }

    Loader {
        id: content
        active: bar.find.open
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        focus: true
        sourceComponent: ColumnLayout {
            spacing: 6

            function startTyping() {
                query.forceActiveFocus()
                query.selectAll()
            }
            RowLayout {
                spacing: 6
                TextField {
                    id: query
                    objectName: "findQuery"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Find")
                    Accessible.name: qsTr("Find")
                    Component.onCompleted: text = bar.find.query
                    onTextEdited: bar.find.query = text
                    Keys.onReturnPressed: event => bar.go(event.modifiers & Qt.ShiftModifier)
                    Keys.onEnterPressed: event => bar.go(event.modifiers & Qt.ShiftModifier)
                    Keys.onEscapePressed: bar.close()
                }
                Label {
                    objectName: "findCount"
                    // Room for "No matches", so the query keeps its width.
                    Layout.minimumWidth: 72
                    horizontalAlignment: Text.AlignRight
                    text: bar.find.countText
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ToolButton {
                    objectName: "findClose"
                    text: qsTr("Close")
                    font.pixelSize: 12
                    Accessible.name: qsTr("Close find")
                    onClicked: bar.close()
                }
            }

            TextField {
                id: replacement
                objectName: "replaceText"
                visible: bar.replacing
                Layout.fillWidth: true
                placeholderText: qsTr("Replace with")
                Accessible.name: qsTr("Replace with")
                Component.onCompleted: text = bar.find.replacement
                onTextEdited: bar.find.replacement = text
                Keys.onReturnPressed: event => bar.go(event.modifiers & Qt.ShiftModifier)
                Keys.onEnterPressed: event => bar.go(event.modifiers & Qt.ShiftModifier)
                Keys.onEscapePressed: bar.close()
            }

            RowLayout {
                spacing: 6
                Button {
                    objectName: "findPrevious"
                    text: qsTr("Previous")
                    enabled: bar.find.count > 0
                    Accessible.name: text
                    onClicked: bar.find.previous()
                }
                Button {
                    objectName: "findNext"
                    text: qsTr("Next")
                    enabled: bar.find.count > 0
                    Accessible.name: text
                    onClicked: bar.find.next()
                }
                Button {
                    objectName: "replaceOne"
                    visible: bar.replacing
                    text: qsTr("Replace")
                    enabled: bar.find.count > 0
                    Accessible.name: text
                    onClicked: bar.find.replace()
                }
                Button {
                    objectName: "replaceAll"
                    visible: bar.replacing
                    text: qsTr("Replace All")
                    enabled: bar.find.count > 0
                    Accessible.name: text
                    onClicked: bar.find.replaceAll()
                }
            }

            RowLayout {
                spacing: 4
                CheckBox {
                    objectName: "findWholeWords"
                    text: qsTr("Whole words")
                    checked: bar.find.wholeWords
                    Accessible.name: text
                    onToggled: {
                        bar.find.wholeWords = checked
                        checked = Qt.binding(() => bar.find.wholeWords)
                    }
                }
                CheckBox {
                    objectName: "findMatchCase"
                    text: qsTr("Match case")
                    checked: bar.find.matchCase
                    Accessible.name: text
                    onToggled: {
                        bar.find.matchCase = checked
                        checked = Qt.binding(() => bar.find.matchCase)
                    }
                }
            }
            CheckBox {
                objectName: "replaceAddsWord"
                visible: bar.replacing
                text: qsTr("Also add to Words for this video")
                checked: bar.find.addToWords
                Accessible.name: text
                onToggled: {
                    bar.find.addToWords = checked
                    checked = Qt.binding(() => bar.find.addToWords)
                }
            }

            Label {
                objectName: "findInfo"
                visible: text !== ""
                Layout.fillWidth: true
                text: bar.find.info
                wrapMode: Text.Wrap
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
