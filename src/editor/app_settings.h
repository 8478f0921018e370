// The user's own choices that hold for every project, as opposed to a
// project's values: kept with QSettings under the application's name (on
// Linux $XDG_CONFIG_HOME/Orvana/Orvana.conf), so they outlive the window.
//
// Main thread only, like every QSettings user here: a job that needs a
// choice gets a copy of its value when it starts (textRules()).
#pragma once

#include "model/confidence.h"
#include "speech/readable.h"

#include <QObject>

namespace orvana {

class AppSettings : public QObject {
    Q_OBJECT
    // "Write numbers as digits": recognised English numbers from 10 up,
    // percentages, money, decimals and times are written in digits. On
    // unless the user turned it off.
    Q_PROPERTY(bool writeDigits READ writeDigits WRITE setWriteDigits NOTIFY writeDigitsChanged)
    // "Words Orvana should know": the user's words and names for every
    // project, one entry a line as typed (what cannot be an entry is left
    // out when captions are made).
    Q_PROPERTY(QString vocabulary READ vocabulary WRITE setVocabulary NOTIFY vocabularyChanged)
    // "Words to check": how many recognised words the captions list marks
    // as uncertain: 0 fewer, 1 about one in five (the default), 2 more.
    Q_PROPERTY(int wordsToCheck READ wordsToCheck WRITE setWordsToCheck NOTIFY wordsToCheckChanged)
    // "Appearance": 0 follows the desktop's light or dark preference (the
    // default), 1 is always light, 2 always dark.
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    // SRT files begin a cue with the speaker's name ("ANNA: ") where the
    // speaker changes. Off unless the user turned it on.
    Q_PROPERTY(bool srtSpeakerLabels READ srtSpeakerLabels WRITE setSrtSpeakerLabels NOTIFY srtSpeakerLabelsChanged)
    // The most the cache of derived files (preview copies, waveform peaks)
    // may hold, in gigabytes; 0 (the default): the smaller of 20 GB and a
    // quarter of the room the cache may use (model/cache_budget.h).
    Q_PROPERTY(int cacheBudget READ cacheBudget WRITE setCacheBudget NOTIFY cacheBudgetChanged)
    // "Language": the window's language, "" to follow the system, or one
    // the window is translated into ("en", "de"). Read once at start.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool writeDigits() const;
    void setWriteDigits(bool on);
    [[nodiscard]] QString vocabulary() const;
    void setVocabulary(const QString& text);
    [[nodiscard]] int wordsToCheck() const;
    void setWordsToCheck(int marking);
    enum Appearance { FollowSystem = 0, Light = 1, Dark = 2 };
    [[nodiscard]] int appearance() const;
    void setAppearance(int appearance);
    [[nodiscard]] bool srtSpeakerLabels() const;
    void setSrtSpeakerLabels(bool on);
    [[nodiscard]] int cacheBudget() const;
    void setCacheBudget(int gigabytes);
    [[nodiscard]] QString language() const;
    void setLanguage(const QString& language);

    // The confidence below which a word is marked, as stored now.
    [[nodiscard]] static double uncertainThreshold();
    // Adds a word to the end of "Words Orvana should know" unless it is
    // there already (in any case).
    void addWord(const QString& word);

    // Tells of every change of a choice made through any AppSettings of
    // this process, for what reads the choices without showing them.
    [[nodiscard]] static AppSettings& changes();

    // The note under a word list for the entries recognition in `language`
    // (a BCP 47 tag; "" is US English) leaves out because they cannot be
    // said in it: "Left out, as they cannot be said in English: “שלום”";
    // empty when every entry can be said.
    Q_INVOKABLE static QString unsayableNote(const QString& list, const QString& language = {});

    // The line Settings shows when the captions list cannot mark misspelled
    // words in `language` ("" is US English): "Spelling is off: no Hunspell
    // dictionary for English (US) is installed."; empty when it can.
    Q_INVOKABLE static QString spellingNote(const QString& language = {});

    // How recognised words are to be written, as stored now.
    [[nodiscard]] static SpeechText::Rules textRules();

signals:
    void writeDigitsChanged();
    void vocabularyChanged();
    void wordsToCheckChanged();
    void appearanceChanged();
    void srtSpeakerLabelsChanged();
    void cacheBudgetChanged();
    void languageChanged();
};

}  // namespace orvana
