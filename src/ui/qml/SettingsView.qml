// The settings sheet: how recognised captions are written, and the privacy
// statement with the support address.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana

Dialog {
    id: sheet
    required property string supportAddress
    // Learning the voice in the background, or null.
    property VoiceTraining training: null
    // The preview copies and the cache's budget, or null.
    property PreviewMediaQueue cache: null
    // The language whose spelling dictionary the sheet speaks of: the open
    // project's; "" is US English.
    property string spellingLanguage: ""

    width: 440
    height: 600
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    AppSettings { id: settings }
    VoiceSettings { id: voice }
    onOpened: {
        voice.refresh()
        if (sheet.cache)
            sheet.cache.measure()
    }
    Connections {
        target: sheet.training
        enabled: sheet.training !== null
        function onFinished() { voice.refresh() }
    }

    onClosed: settings.vocabulary = vocabularyText.text

    ScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 16

            ColumnLayout {
                spacing: 8
                Layout.topMargin: 20
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                Label {
                    text: qsTr("Captions")
                    font.bold: true
                    font.pixelSize: 15
                }
                Switch {
                    objectName: "writeDigits"
                    text: qsTr("Write numbers as digits")
                    checked: settings.writeDigits
                    Accessible.name: text
                    onToggled: {
                        settings.writeDigits = checked
                        checked = Qt.binding(() => settings.writeDigits)
                    }
                }
                Label {
                    text: qsTr("Captions made from English speech show 25, 10:30 a.m., 5% and $4.50 instead of the words said. One to nine stay words.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
                RowLayout {
                    Layout.topMargin: 8
                    spacing: 8
                    Label {
                        id: toCheckLabel
                        text: qsTr("Words to check")
                    }
                    ComboBox {
                        objectName: "wordsToCheckSetting"
                        model: [qsTr("Fewer"), qsTr("About one in five"), qsTr("More")]
                        implicitContentWidthPolicy: ComboBox.WidestText
                        currentIndex: settings.wordsToCheck
                        Accessible.name: toCheckLabel.text + ": " + currentText
                        onActivated: index => settings.wordsToCheck = index
                    }
                }
                Label {
                    text: qsTr("Words the recogniser was unsure of are marked in the captions list; F8 goes to the next one.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
                Label {
                    text: qsTr("Words Orvana should know")
                    Layout.topMargin: 8
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 110
                    background: Rectangle {
                        color: sheet.palette.base
                        border.color: vocabularyText.activeFocus ? sheet.palette.highlight : sheet.palette.mid
                        radius: 2
                    }
                    TextArea {
                        id: vocabularyText
                        objectName: "vocabularyText"
                        text: settings.vocabulary
                        wrapMode: TextEdit.NoWrap
                        selectByMouse: true
                        placeholderText: qsTr("Dashwood\nKubernetes cluster")
                        Accessible.name: qsTr("Words Orvana should know")
                        // Kept when the field is left and when the sheet closes.
                        onActiveFocusChanged: if (!activeFocus) settings.vocabulary = text
                    }
                }
                Label {
                    objectName: "vocabularyNote"
                    visible: text !== ""
                    text: settings.unsayableNote(vocabularyText.text)
                    color: sheet.palette.window.hslLightness < 0.5 ? "#ff8a80" : "#b3261e"
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
                Label {
                    text: qsTr("Names of people, brands and places, and words of your trade, one a line. Make captions in every project listens for them and writes them exactly as typed.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
                Label {
                    objectName: "spellingNote"
                    // Looked at again each time the sheet shows.
                    text: sheet.visible ? settings.spellingNote(sheet.spellingLanguage) : ""
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            ColumnLayout {
                spacing: 8
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                RowLayout {
                    spacing: 8
                    Label {
                        id: appearanceLabel
                        text: qsTr("Appearance")
                        font.bold: true
                        font.pixelSize: 15
                    }
                    // System follows the desktop's light or dark preference.
                    ComboBox {
                        id: appearanceBox
                        objectName: "appearanceSetting"
                        model: [qsTr("System"), qsTr("Light"), qsTr("Dark")]
                        implicitContentWidthPolicy: ComboBox.WidestText
                        currentIndex: settings.appearance
                        Accessible.name: appearanceLabel.text + ": " + currentText
                        onActivated: index => settings.appearance = index
                        // Read again each time: the choice may have been made elsewhere.
                        Connections {
                            target: sheet
                            function onAboutToShow() { appearanceBox.currentIndex = settings.appearance }
                        }
                    }
                }
            }
            ColumnLayout {
                spacing: 8
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                Label {
                    text: qsTr("Your voice")
                    font.bold: true
                    font.pixelSize: 15
                }
                Label {
                    objectName: "voiceSummary"
                    text: voice.summary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
                Label {
                    objectName: "voiceLearning"
                    visible: sheet.training !== null && sheet.training.status !== ""
                    text: sheet.training !== null ? sheet.training.status : ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "forgetVoice"
                    text: qsTr("Forget my voice")
                    visible: voice.learned
                    enabled: sheet.training === null || !sheet.training.learning
                    Accessible.name: text
                    onClicked: voice.forget()
                }
            }
            // The window's language, read when Orvana starts.
            ColumnLayout {
                spacing: 8
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                Label {
                    id: languageLabel
                    text: qsTr("Language")
                    font.bold: true
                    font.pixelSize: 15
                }
                ComboBox {
                    objectName: "languageSetting"
                    // Each language named in itself, as language pickers do.
                    readonly property var codes: ["", "en", "de"]
                    model: [qsTr("System"), "English", "Deutsch"]
                    implicitContentWidthPolicy: ComboBox.WidestText
                    currentIndex: Math.max(codes.indexOf(settings.language), 0)
                    Accessible.name: languageLabel.text + ": " + currentText
                    onActivated: index => settings.language = codes[index]
                }
                Label {
                    text: qsTr("The window shows its texts in this language the next time Orvana starts. System follows the language of the desktop.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
            }
            ColumnLayout {
                id: storage
                objectName: "storageSection"
                visible: sheet.cache !== null
                spacing: 8
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                // Megabytes below a gigabyte, else gigabytes with one decimal,
                // the same whatever the locale.
                function size(bytes) {
                    return bytes < 1e9 ? qsTr("%1 MB").arg(Math.round(bytes / 1e6)) : qsTr("%1 GB").arg((bytes / 1e9).toFixed(1))
                }
                Label {
                    text: qsTr("Storage")
                    font.bold: true
                    font.pixelSize: 15
                }
                RowLayout {
                    spacing: 8
                    Label {
                        objectName: "cacheSize"
                        text: sheet.cache ? qsTr("Preview copies and other files Orvana can make again: %1 of %2")
                                                .arg(storage.size(sheet.cache.cacheBytes))
                                                .arg(storage.size(sheet.cache.budgetBytes)) : ""
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Button {
                        objectName: "clearCache"
                        text: qsTr("Clear")
                        Accessible.name: qsTr("Clear the preview copies")
                        onClicked: sheet.cache.clear()
                    }
                }
                RowLayout {
                    spacing: 8
                    Label {
                        id: budgetLabel
                        text: qsTr("Keep at most")
                    }
                    ComboBox {
                        objectName: "cacheBudgetSetting"
                        // Gigabytes; 0 is the automatic size.
                        readonly property var sizes: [0, 5, 10, 20, 50, 100]
                        model: [qsTr("Automatic"), qsTr("5 GB"), qsTr("10 GB"), qsTr("20 GB"), qsTr("50 GB"), qsTr("100 GB")]
                        implicitContentWidthPolicy: ComboBox.WidestText
                        currentIndex: Math.max(0, sizes.indexOf(settings.cacheBudget))
                        Accessible.name: budgetLabel.text + ": " + currentText
                        onActivated: index => settings.cacheBudget = sizes[index]
                    }
                }
                Label {
                    text: qsTr("Automatic keeps the smaller of 20 GB and a quarter of the free space. The copies of the projects opened longest ago go first, and none is made when the disk would have less than 2 GB free.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    opacity: 0.75
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
            }
            ColumnLayout {
                spacing: 8
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 20
                Layout.maximumWidth: 380
                Layout.alignment: Qt.AlignLeft
                Label {
                    text: qsTr("Privacy")
                    font.bold: true
                    font.pixelSize: 15
                }
                Label {
                    objectName: "privacyText"
                    text: qsTr("Your videos, speech and captions stay on this device. No account, no tracking, no servers. Support: %1").arg(sheet.supportAddress)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.maximumWidth: 380
                }
            }
            Item { implicitHeight: 4 }
        }
    }

    // Below the settings, whatever their length: always in reach.
    footer: Pane {
        padding: 12
        Button {
            objectName: "settingsDone"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Done")
            Accessible.name: text
            onClicked: sheet.close()
        }
    }
}
