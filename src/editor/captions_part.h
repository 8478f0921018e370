// The caption lines, the Captions tab's part of the editor: the lines and
// their list, the language and the words for this video, the words and
// characters per line, and every command on the lines, captions made from
// the speech or from the user's script and a line re-timed among them. It
// reads the project from the editor and changes it through the editor's
// one assignment path, and tells only of its own fields: a line edited
// makes the list's row again, not the style or the cuts.
//
// It tells which recognised words are uncertain and finds the next one for
// F8 (model/confidence.h), and marks the misspelled words in the list's rows (spelling_commands.cpp):
// the dictionary of the project's language is opened on a worker, each word
// text is asked about once on a worker and its answer kept, so marking
// the rows after an edit is lookups on the main thread.
//
// Threading: the main thread, like the editor. The speech commands run on
// the editor's speech job (one at a time, in the status line, stopped by
// the editor's stopCaptions()); their workers are this part's, stopped and
// joined when it goes, and so are the spelling's.
#pragma once

#include "editor/background.h"
#include "editor/find_part.h"
#include "editor/lines_model.h"
#include "editor/services.h"
#include "editor/spelling_cache.h"
#include "model/project.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvana {

class EditorModel;

class CaptionsPart : public QObject {
    Q_OBJECT

    Q_PROPERTY(orvana::CaptionLinesModel* lines READ lines CONSTANT)
    // Find and replace over the lines (editor/find_part.h).
    Q_PROPERTY(orvana::FindPart* find READ find CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    // A recognition runs whose words so far can be kept (stopKeeping()).
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    // The lines were recognised with the user's voice profile.
    Q_PROPERTY(bool madeWithVoice READ madeWithVoice NOTIFY linesChanged)
    // [{id, name}] of the recognition languages; empty until loadLanguages().
    Q_PROPERTY(QVariantList languages READ languageList NOTIFY languagesChanged)
    Q_PROPERTY(QString languageID READ languageID WRITE setLanguageID NOTIFY settingsChanged)
    // "Words for this video…": the project's own words and names, one entry
    // a line; setting it keeps what can be an entry (one undo step).
    Q_PROPERTY(QString vocabulary READ vocabulary WRITE setVocabulary NOTIFY settingsChanged)
    Q_PROPERTY(int maxWords READ maxWords NOTIFY settingsChanged)
    // At most this many characters per line; 0 when there is no such limit.
    Q_PROPERTY(int maxChars READ maxChars NOTIFY settingsChanged)
    // A recognised word whose confidence is below this is marked in the
    // rows for the user to check (model/confidence.h).
    Q_PROPERTY(double uncertainBelow READ uncertainBelow NOTIFY settingsChanged)
    // How many words are marked so.
    Q_PROPERTY(int uncertainCount READ uncertainCount NOTIFY uncertainChanged)
    // Misspelled words are marked: a dictionary for the language is open.
    Q_PROPERTY(bool spellingOn READ spellingOn NOTIFY spellingChanged)

public:
    explicit CaptionsPart(EditorModel& editor);
    ~CaptionsPart() override;

    [[nodiscard]] CaptionLinesModel* lines() const { return lines_; }
    [[nodiscard]] FindPart* find() const { return find_; }
    [[nodiscard]] int lineCount() const;
    [[nodiscard]] bool madeWithVoice() const;
    [[nodiscard]] const std::vector<Transcriber::Language>& languageValues() const { return languages_; }
    [[nodiscard]] QVariantList languageList() const;
    [[nodiscard]] QString languageID() const;
    void setLanguageID(const QString& v);
    [[nodiscard]] QString vocabulary() const;
    void setVocabulary(const QString& v);
    [[nodiscard]] int maxWords() const;
    [[nodiscard]] int maxChars() const;
    [[nodiscard]] double uncertainBelow() const;
    [[nodiscard]] int uncertainCount() const;
    [[nodiscard]] bool spellingOn() const { return dictionary_ != nullptr; }

    // Loads the recognition languages once, on a worker, and picks the
    // project's language among them (not a step of the history).
    void loadLanguages();

    // --- the speech commands (speech_commands.cpp) ---
    // Each does nothing while a speech job runs; its failures go to the
    // editor's error text, its result is one step of the history. Lines
    // are cut by the project's words and characters per line, with their
    // breaks where a reader pauses (CaptionBuilder::groupReadably, in the
    // project's language as the job started).
    Q_INVOKABLE void makeCaptions();
    // "Stop and keep what's done", while a recognition made by
    // makeCaptions() runs (listening()): stops it, and the lines made from
    // the words heard so far become the captions, as one step ("Make
    // Captions"); with none heard yet, as a plain Stop.
    Q_INVOKABLE void stopKeeping();
    [[nodiscard]] bool listening() const { return keep_ != nullptr; }
    // Goes on with the recognition that was stopped half way when the
    // project was last open (a crash, a quit, a killed worker): when its
    // journal is of the project's video, language and words, it is taken
    // up by makeCaptions(). Called once the languages are known.
    void resumeListening();
    // Makes the lines from the user's own text: its words as written
    // (ScriptAligner::words), timed to the speech and grouped as
    // makeCaptions() groups. A script without words does nothing.
    Q_INVOKABLE void makeCaptionsFromScript(const QString& script);
    // Times the words of one line anew from the sound around it: the line's
    // span widened by half a second on each side, kept between its
    // neighbours and inside the video. Only the words' times change. The
    // result is dropped when the line's words changed or the line went
    // while the job ran.
    Q_INVOKABLE void retimeLine(int line);

    // --- the commands on the lines ---
    Q_INVOKABLE void setTextForLineID(const QString& text, const QString& lineID);
    // A line's menu commands, aimed by the ids of the line (and word) the
    // menu was opened on, so that lines changing meanwhile (an undo, a speech
    // job's result) cannot turn them onto another line: a line or word that
    // is gone makes them do nothing.
    Q_INVOKABLE void splitForLineID(const QString& lineID, const QString& afterWordID);
    // Joins the line with the one after it while that is still `nextID`.
    Q_INVOKABLE void mergeForLineID(const QString& lineID, const QString& nextID);
    Q_INVOKABLE void deleteForLineID(const QString& lineID);
    Q_INVOKABLE void toggleEmphasisForLineID(const QString& lineID, const QString& wordID);
    Q_INVOKABLE void shiftForLineID(const QString& lineID, double seconds);
    Q_INVOKABLE void retimeForLineID(const QString& lineID);
    // The uncertain word after the word `wordID` of the line `lineID`
    // (before it, `backwards`), going round; from the start (the end) when
    // they name no word. {line, lineID, word, wordID, from, to, start, end}:
    // the word's characters from…to in the line's text, and the line's
    // start and end on the output's timeline, in seconds. Undefined when no
    // word is uncertain.
    Q_INVOKABLE QVariant uncertainWord(const QString& lineID, const QString& wordID, bool backwards) const;
    // --- spelling (spelling_commands.cpp) ---
    // The spellings offered for a misspelled word's text (punctuation
    // around it is passed over), best first; empty for a word that is not
    // misspelled or while they are on their way.
    Q_INVOKABLE QStringList suggestionsFor(const QString& word) const;
    // Replaces the word with `replacement`, keeping the punctuation around
    // it, its timing, id and emphasis; the user chose it, so it has no
    // confidence any more. One step.
    Q_INVOKABLE void replaceWordForLineID(const QString& lineID, const QString& wordID, const QString& replacement);
    // The word is what was said: its confidence goes, and with it its
    // uncertain mark. One step; nothing for a word without confidence.
    Q_INVOKABLE void markWordRightForLineID(const QString& lineID, const QString& wordID);
    // Adds the word (without the punctuation around it) to the user's
    // "Words Orvana should know", so that it is not marked misspelled and
    // recognition knows it. Not a step of the project's history.
    Q_INVOKABLE void addToMyWords(const QString& word);

    // --- times moved by hand, on the timeline (timing_commands.cpp) ---
    // Source seconds, held as LineTiming holds them: never past the
    // neighbouring lines, inside the video, every word a few hundredths
    // long. A line or word that is gone makes them do nothing.
    //
    // A drag: each call moves the line as it is now and the preview
    // follows; endTimeDrag() makes the whole drag one step. The line's
    // start (its first word's), its end (its last word's), the boundary
    // before the word `wordID`, and the whole line to start at `start`.
    Q_INVOKABLE void dragLineStart(const QString& lineID, double seconds);
    Q_INVOKABLE void dragLineEnd(const QString& lineID, double seconds);
    Q_INVOKABLE void dragWordStart(const QString& lineID, const QString& wordID, double seconds);
    Q_INVOKABLE void dragLine(const QString& lineID, double start);
    Q_INVOKABLE void endTimeDrag();
    // A key press: the line's start, end or whole line moved by `seconds`,
    // one step; presses of one kind on one line that follow each other
    // closely (a key held down) merge into one step.
    Q_INVOKABLE void nudgeLineStart(const QString& lineID, double seconds);
    Q_INVOKABLE void nudgeLineEnd(const QString& lineID, double seconds);
    Q_INVOKABLE void nudgeLine(const QString& lineID, double seconds);

    // The id of the line after the line `lineID`, or empty.
    Q_INVOKABLE QString lineIDAfter(const QString& lineID) const;
    Q_INVOKABLE void setText(const QString& text, int line);
    // The words per line (held in 1…12), the lines cut again by it as
    // captions are made (CaptionBuilder::regroupReadably) as one step.
    Q_INVOKABLE void setMaxWords(int n);
    // The characters limit (0 or less: none; else held in 12…60), the
    // lines regrouped by it as one step, as setMaxWords does.
    Q_INVOKABLE void setMaxChars(int n);
    Q_INVOKABLE void shiftAll(double seconds);
    Q_INVOKABLE void shiftLine(int line, double seconds);
    Q_INVOKABLE void split(int line, int afterWord);
    Q_INVOKABLE void merge(int line);
    Q_INVOKABLE void deleteLine(int line);
    Q_INVOKABLE void toggleEmphasis(int line, int word);
    Q_INVOKABLE void autoEmphasis();
    Q_INVOKABLE void clearEmphasis();

signals:
    void linesChanged();
    void settingsChanged();
    void languagesChanged();
    void listeningChanged();
    void uncertainChanged();
    // The dictionary of a language opened or was found missing, or the
    // spellings offered for the misspelled words came.
    void spellingChanged();

private:
    void projectAssigned(const Project& before);
    // Starts the speech job: `work` runs on a worker thread and gives words;
    // `apply` takes them on the main thread unless the job was stopped or
    // replaced meanwhile. When `work` says the voice profile could not be
    // used, a note says so once the words are taken.
    void startSpeechJob(std::function<std::vector<Word>(const Transcriber::Status&, std::stop_token,
                                                        const EditorServices::VoiceUnusable&)>
                            work,
                        std::function<void(CaptionsPart&, const std::vector<Word>&)> apply,
                        std::shared_ptr<std::atomic<bool>> keep = nullptr);
    // The project's recognition journal (speech/journal.h).
    [[nodiscard]] std::filesystem::path journalFile() const;
    // How makeCaptions() has the words written, with the project's words.
    [[nodiscard]] SpeechText::Rules recognitionRules() const;
    // The stretch of the sound retimeLine(line) listens to.
    [[nodiscard]] ScriptAligner::Span retimeSpan(std::size_t line) const;
    // Where the line with this id is now, and where the word with this id
    // is in line `line`; nothing when gone.
    [[nodiscard]] std::optional<int> lineIndex(const QString& lineID) const;
    [[nodiscard]] std::optional<int> wordIndex(int line, const QString& wordID) const;

    // Marks the misspelled words anew: opens the language's dictionary
    // when the language changed, asks a worker about word texts never
    // asked, and gives the rows the words found misspelled so far.
    // `wordsChanged`: the user's lists may have changed.
    void updateSpelling(bool wordsChanged);
    void markSpelling();
    // Moves times of the line `lineID` by `edit` (lines, line, video length):
    // a drag's move when `mergeKey` is none, else one step that merges by it.
    void moveTimes(const QString& lineID,
                   const std::function<std::vector<CaptionLine>(std::vector<CaptionLine>, std::size_t, double)>& edit,
                   const char* action, const std::optional<std::string>& mergeKey);
    // Edits one word of a line, as one step named `action`.
    void editWord(const QString& lineID, const QString& wordID, const std::function<void(Word&)>& edit,
                  const char* action);

    EditorModel& editor_;
    CaptionLinesModel* lines_;  // a child of this part
    FindPart* find_;            // a child of this part
    std::vector<Transcriber::Language> languages_;
    // While makeCaptions()'s job runs: whether the user asked to keep its
    // words so far (read by the job's thread).
    std::shared_ptr<std::atomic<bool>> keep_;
    // Spelling: the dictionary of `spellingLanguage_` (null while it opens
    // or when there is none), what it said, and the user's words.
    std::string spellingLanguage_;
    bool spellingStarted_ = false;
    std::shared_ptr<const Spelling::Dictionary> dictionary_;
    SpellingCache spelling_;
    Spelling::UserWords userWords_;
    JobKind spellingJob_;  // a new dictionary makes answers on their way stale
    // Last, so that its workers are stopped and joined before anything
    // above goes.
    BackgroundJobs<CaptionsPart> background_{this};
};

}  // namespace orvana
