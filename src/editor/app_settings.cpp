/*
 * Reads and writes the user's choices straight through QSettings: no AppSettings object holds a
 * value of its own, so two of them in one process agree at once. A setter first compares the new
 * value with what its getter returns, then stores it and emits its signal; several setters repeat
 * the signal on the shared changes() object, for listeners that know no particular instance. The
 * getters for numbers replace unusable stored text with a default. The static helpers turn the
 * choices, or a list and language passed in, into rules, a threshold or a note.
 */
#include "editor/app_settings.h"

#include "model/vocabulary.h"
#include "speech/locale.h"
#include "speech/spelling.h"
#include "speech/vocabulary.h"

#include <QSettings>

#include <algorithm>

namespace orvana {

namespace {

// Named here rather than by the application object, so that every program
// that shows or uses these choices (the window, its tests) finds the same file.
QSettings stored() { return QSettings(QStringLiteral("Orvana"), QStringLiteral("Orvana")); }

// These strings are the storage format, with the group before the slash. After renaming one, the
// user's old value would no longer be read and the default would take its place.
const QString writeDigitsKey = QStringLiteral("captions/writeNumbersAsDigits");
const QString vocabularyKey = QStringLiteral("captions/vocabulary");
const QString wordsToCheckKey = QStringLiteral("captions/wordsToCheck");
const QString appearanceKey = QStringLiteral("window/appearance");
const QString srtSpeakerLabelsKey = QStringLiteral("subtitles/srtSpeakerLabels");
const QString cacheBudgetKey = QStringLiteral("storage/cacheBudgetGB");
const QString languageKey = QStringLiteral("window/language");

}  // namespace

bool AppSettings::writeDigits() const { return stored().value(writeDigitsKey, true).toBool(); }

void AppSettings::setWriteDigits(bool on) {
    // The comparison includes the default: turning this on where nothing is stored writes nothing
    // and emits nothing.
    if (on == writeDigits()) return;
    stored().setValue(writeDigitsKey, on);
    emit writeDigitsChanged();
}

QString AppSettings::vocabulary() const { return stored().value(vocabularyKey, QString()).toString(); }

void AppSettings::setVocabulary(const QString& text) {
    if (text == vocabulary()) return;
    stored().setValue(vocabularyKey, text);
    emit vocabularyChanged();
    // The test keeps a call made on the shared object itself from emitting the signal twice.
    if (this != &changes()) emit changes().vocabularyChanged();
}

void AppSettings::addWord(const QString& word) {
    // simplified() also turns inner line breaks into single spaces, so the word stays one entry: "
    // Ada\nLovelace " becomes "Ada Lovelace".
    const QString entry = word.simplified();
    if (entry.isEmpty()) return;
    QString list = vocabulary();
    for (const auto& e : Vocabulary::parseLenient(list.toStdString()))
        if (QString::fromStdString(e).compare(entry, Qt::CaseInsensitive) == 0) return;
    // Adds the separator only where it is missing: "Anna" and "Ben" give "Anna\nBen", and a list
    // already ending in a line break gets no blank line.
    if (!list.isEmpty() && !list.endsWith(QLatin1Char('\n'))) list += QLatin1Char('\n');
    setVocabulary(list + entry);
}

int AppSettings::cacheBudget() const {
    bool ok = false;
    const int gb = stored().value(cacheBudgetKey, 0).toInt(&ok);
    return ok && gb > 0 ? gb : 0;
}

void AppSettings::setCacheBudget(int gigabytes) {
    gigabytes = std::max(gigabytes, 0);
    if (gigabytes == cacheBudget()) return;
    stored().setValue(cacheBudgetKey, gigabytes);
    emit cacheBudgetChanged();
    if (this != &changes()) emit changes().cacheBudgetChanged();
}

AppSettings& AppSettings::changes() {
    static AppSettings* all = new AppSettings;  // lives as long as the process, like QSettings' own store
    return *all;
}

QString AppSettings::spellingNote(const QString& language) {
    const std::string tag = language.isEmpty() ? "en-US" : language.toStdString();
    if (Spelling::Dictionary::installed(tag, Spelling::Dictionary::standardFolders())) return {};
    return tr("Spelling is off: no Hunspell dictionary for %1 is installed.")
        .arg(QString::fromStdString(Spelling::languageName(tag)));
}

int AppSettings::wordsToCheck() const {
    bool ok = false;
    const int m = stored().value(wordsToCheckKey, 1).toInt(&ok);
    // A stored number out of range reads as the default, not as the nearest end: 7 in the file
    // gives 1, while setWordsToCheck(7) stores 2.
    return ok && m >= 0 && m <= 2 ? m : 1;
}

void AppSettings::setWordsToCheck(int marking) {
    marking = std::clamp(marking, 0, 2);
    if (marking == wordsToCheck()) return;
    stored().setValue(wordsToCheckKey, marking);
    emit wordsToCheckChanged();
    if (this != &changes()) emit changes().wordsToCheckChanged();
}

int AppSettings::appearance() const {
    bool ok = false;
    const int a = stored().value(appearanceKey, int(FollowSystem)).toInt(&ok);
    return ok && a >= FollowSystem && a <= Dark ? a : FollowSystem;
}

void AppSettings::setAppearance(int appearance) {
    appearance = std::clamp(appearance, int(FollowSystem), int(Dark));
    if (appearance == this->appearance()) return;
    stored().setValue(appearanceKey, appearance);
    emit appearanceChanged();
    if (this != &changes()) emit changes().appearanceChanged();
}

bool AppSettings::srtSpeakerLabels() const { return stored().value(srtSpeakerLabelsKey, false).toBool(); }

void AppSettings::setSrtSpeakerLabels(bool on) {
    if (on == srtSpeakerLabels()) return;
    stored().setValue(srtSpeakerLabelsKey, on);
    emit srtSpeakerLabelsChanged();
    if (this != &changes()) emit changes().srtSpeakerLabelsChanged();
}

QString AppSettings::language() const { return stored().value(languageKey, QString()).toString(); }

void AppSettings::setLanguage(const QString& language) {
    if (language == this->language()) return;
    stored().setValue(languageKey, language);
    emit languageChanged();
}

double AppSettings::uncertainThreshold() {
    // wordsToCheck() returns 0, 1 or 2 whatever the file holds, so the cast sees no other number.
    return WordConfidence::threshold(static_cast<WordConfidence::Marking>(AppSettings().wordsToCheck()));
}

QString AppSettings::unsayableNote(const QString& list, const QString& language) {
    const std::string tag = language.isEmpty() ? "en-US" : language.toStdString();
    QStringList left;
    for (const auto& entry : Vocabulary::parseLenient(list.toStdString()))
        if (!SpeechVocabulary::sayable(entry, tag))
            left << QString::fromUtf8("\u201c") + QString::fromStdString(entry) + QString::fromUtf8("\u201d");
    if (left.isEmpty()) return {};
    // The two-argument arg() fills both places in one pass, so an entry that itself contains "%1"
    // is shown as typed.
    return tr("Left out, as they cannot be said in %1: %2")
        .arg(QString::fromStdString(SpeechLocale::displayName(tag, SpeechLocale::user())), left.join(QStringLiteral(", ")));
}

SpeechText::Rules AppSettings::textRules() {
    SpeechText::Rules rules;
    const AppSettings settings;
    rules.digits = settings.writeDigits();
    rules.vocabulary = Vocabulary::parseLenient(settings.vocabulary().toStdString());
    return rules;
}

}  // namespace orvana
