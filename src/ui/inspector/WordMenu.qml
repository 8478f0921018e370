import QtQuick
import QtQuick.Controls

// The menu of one word of a caption row: the spellings offered instead of
// a misspelled word (choosing one replaces it), "Mark as right" for a word
// the recogniser was unsure of, and "Add to my words". Made when it opens
// and destroyed when it closes; its commands name the line and word by id,
// so they act on nothing once the word is gone.
Menu {
    id: wordMenu

    required property var editor
    required property string lineID
    required property var word          // {id, text, emphasis, confidence, misspelled}
    required property bool uncertain
    // The spellings offered, and again when they come after the menu opened.
    property var offered: []
    function refresh() { offered = word.misspelled ? editor.captions.suggestionsFor(word.text) : [] }
    Connections {
        target: wordMenu.editor.captions
        function onSpellingChanged() { wordMenu.refresh() }
    }

    Instantiator {
        model: wordMenu.offered
        delegate: MenuItem {
            required property string modelData
            required property int index
            objectName: "suggestion-" + index
            text: modelData
            font.bold: index === 0
            Accessible.name: qsTr("Replace with %1").arg(modelData)
            onTriggered: wordMenu.editor.captions.replaceWordForLineID(wordMenu.lineID, wordMenu.word.id, modelData)
        }
        onObjectAdded: (i, item) => wordMenu.insertItem(i, item)
        onObjectRemoved: (i, item) => wordMenu.removeItem(item)
    }
    MenuItem {
        id: noSuggestions
        objectName: "noSuggestions"
        text: qsTr("No suggestions")
        enabled: false
        visible: wordMenu.offered.length === 0
        height: visible ? implicitHeight : 0
        Accessible.name: text
    }
    MenuSeparator { id: separator }
    MenuItem {
        id: markRight
        objectName: "markRight"
        text: qsTr("Mark as right")
        Accessible.name: text
        onTriggered: wordMenu.editor.captions.markWordRightForLineID(wordMenu.lineID, wordMenu.word.id)
    }
    MenuItem {
        objectName: "addToMyWords"
        text: qsTr("Add to my words")
        Accessible.name: text
        onTriggered: wordMenu.editor.captions.addToMyWords(wordMenu.word.text)
    }

    Component.onCompleted: {
        refresh()
        if (!word.misspelled) removeItem(noSuggestions)
        if (!word.misspelled) removeItem(separator)
        if (!uncertain) removeItem(markRight)
    }
    onClosed: destroy()
}
