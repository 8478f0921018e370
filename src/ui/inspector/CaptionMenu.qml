import QtQuick
import QtQuick.Controls

// The caption options menu of one row, made when it opens and destroyed
// when it closes, so it always lists what fits the line at that moment:
// "Split after…" only for a line of two words or more, "Join with the next
// caption" only when a line follows, and "Keep this pause/word" for each
// cut inside the line.
//
// Its commands name the line (and word) by id: if the lines change while
// it is open (an undo, a speech job's result), they act on the line it was
// opened on, or on nothing once that line is gone.
Menu {
    id: captionMenu

    required property var editor
    required property string lineID
    required property string nextLineID  // the line after it, or empty
    required property var words          // [{id, text, emphasis}]
    required property var cuts           // [{index, text}]: cuts inside the line, each with "Keep this …"

    Menu {
        id: splitMenu
        objectName: "splitMenu"
        title: qsTr("Split after…")
        Instantiator {
            model: captionMenu.words.slice(0, Math.max(captionMenu.words.length - 1, 0))
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "split-" + index
                text: modelData.text
                onTriggered: captionMenu.editor.captions.splitForLineID(captionMenu.lineID, modelData.id)
            }
            onObjectAdded: (i, item) => splitMenu.insertItem(i, item)
            onObjectRemoved: (i, item) => splitMenu.removeItem(item)
        }
    }
    MenuItem {
        id: joinItem
        objectName: "join"
        text: qsTr("Join with the next caption")
        onTriggered: captionMenu.editor.captions.mergeForLineID(captionMenu.lineID, captionMenu.nextLineID)
    }
    Menu {
        id: emphasisMenu
        objectName: "emphasisMenu"
        title: qsTr("Emphasis colour on…")
        Instantiator {
            model: captionMenu.words
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "emphasis-" + index
                text: modelData.text
                checkable: true
                checked: modelData.emphasis
                onTriggered: captionMenu.editor.captions.toggleEmphasisForLineID(captionMenu.lineID, modelData.id)
            }
            onObjectAdded: (i, item) => emphasisMenu.insertItem(i, item)
            onObjectRemoved: (i, item) => emphasisMenu.removeItem(item)
        }
    }
    MenuItem {
        objectName: "earlier"
        text: qsTr("Earlier by 0.1 s")
        onTriggered: captionMenu.editor.captions.shiftForLineID(captionMenu.lineID, -0.1)
    }
    MenuItem {
        objectName: "later"
        text: qsTr("Later by 0.1 s")
        onTriggered: captionMenu.editor.captions.shiftForLineID(captionMenu.lineID, 0.1)
    }
    MenuItem {
        objectName: "retime"
        text: qsTr("Re-time words from the sound")
        // One speech job at a time, and only once the video is ready.
        enabled: captionMenu.editor.playback.ready && captionMenu.editor.status === undefined
        onTriggered: captionMenu.editor.captions.retimeForLineID(captionMenu.lineID)
    }
    Instantiator {
        model: captionMenu.cuts
        delegate: MenuItem {
            required property var modelData
            objectName: "keepWithin-" + modelData.index
            text: modelData.text
            onTriggered: captionMenu.editor.format.keepCut(modelData.index)
        }
        // After the commands above, before "Delete caption".
        onObjectAdded: (i, item) => {
            let at = captionMenu.count
            for (let k = 0; k < captionMenu.count; ++k)
                if (captionMenu.itemAt(k) === deleteItem) at = k
            captionMenu.insertItem(at, item)
        }
        onObjectRemoved: (i, item) => captionMenu.removeItem(item)
    }
    MenuItem {
        id: deleteItem
        objectName: "delete"
        text: qsTr("Delete caption")
        palette.windowText: captionMenu.palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
        onTriggered: captionMenu.editor.captions.deleteForLineID(captionMenu.lineID)
    }

    Component.onCompleted: {
        if (words.length < 2) removeMenu(splitMenu)
        if (nextLineID === "") removeItem(joinItem)
    }
    onClosed: destroy()
}
