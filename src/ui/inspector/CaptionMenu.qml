import QtQuick
import QtQuick.Controls

// The caption options menu of one row, made when it opens and destroyed
// when it closes, so it always lists what fits the line at that moment:
// "Split after…" only for a line of two words or more, "Join with the next
// caption" only when a line follows.
Menu {
    id: captionMenu

    required property var editor
    required property int index      // the line's position in the project
    required property var words      // [{text, emphasis}]
    required property int lineCount

    Menu {
        id: splitMenu
        objectName: "splitMenu"
        title: "Split after…"
        Instantiator {
            model: captionMenu.words.slice(0, Math.max(captionMenu.words.length - 1, 0))
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "split-" + index
                text: modelData.text
                onTriggered: captionMenu.editor.split(captionMenu.index, index)
            }
            onObjectAdded: (i, item) => splitMenu.insertItem(i, item)
            onObjectRemoved: (i, item) => splitMenu.removeItem(item)
        }
    }
    MenuItem {
        id: joinItem
        objectName: "join"
        text: "Join with the next caption"
        onTriggered: captionMenu.editor.merge(captionMenu.index)
    }
    Menu {
        id: emphasisMenu
        objectName: "emphasisMenu"
        title: "Emphasis colour on…"
        Instantiator {
            model: captionMenu.words
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "emphasis-" + index
                text: modelData.text
                checkable: true
                checked: modelData.emphasis
                onTriggered: captionMenu.editor.toggleEmphasis(captionMenu.index, index)
            }
            onObjectAdded: (i, item) => emphasisMenu.insertItem(i, item)
            onObjectRemoved: (i, item) => emphasisMenu.removeItem(item)
        }
    }
    MenuItem {
        objectName: "earlier"
        text: "Earlier by 0.1 s"
        onTriggered: captionMenu.editor.shiftLine(captionMenu.index, -0.1)
    }
    MenuItem {
        objectName: "later"
        text: "Later by 0.1 s"
        onTriggered: captionMenu.editor.shiftLine(captionMenu.index, 0.1)
    }
    MenuItem {
        objectName: "retime"
        text: "Re-time words from the sound"
        // One speech job at a time, and only once the video is ready.
        enabled: captionMenu.editor.ready && captionMenu.editor.status === undefined
        onTriggered: captionMenu.editor.retimeLine(captionMenu.index)
    }
    MenuItem {
        objectName: "delete"
        text: "Delete caption"
        palette.windowText: "red"
        onTriggered: captionMenu.editor.deleteLine(captionMenu.index)
    }

    Component.onCompleted: {
        if (words.length < 2) removeMenu(splitMenu)
        if (index + 1 >= lineCount) removeItem(joinItem)
    }
    onClosed: destroy()
}
