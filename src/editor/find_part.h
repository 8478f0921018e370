// Find and replace over the caption lines, the find bar's part of the
// editor (a helper of the captions part, `captions.find` to the views): the
// query, the replacement and the options, the matches with the one chosen,
// and Replace and Replace All, each one step of the history. Matching is
// model/find.h's, with Turkish folding for a Turkish or Azerbaijani
// project.
//
// The matches are found while the bar is open, again after every change of
// the lines; the chosen match stays where it was (the first match at or
// after it). chosen() tells the views when the user moved to a match (Next,
// Previous, a new query, a replacement): they select its line and move the
// play head there (playback.seekToLine). It reads the project from the
// editor and changes it through the editor's one assignment path.
//
// Threading: the main thread, like the editor.
#pragma once

#include "model/find.h"
#include "model/project.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace orvana {

class EditorModel;

class FindPart : public QObject {
    Q_OBJECT

    // The bar is shown: matches are found only then.
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString replacement READ replacement WRITE setReplacement NOTIFY replacementChanged)
    Q_PROPERTY(bool wholeWords READ wholeWords WRITE setWholeWords NOTIFY optionsChanged)
    Q_PROPERTY(bool matchCase READ matchCase WRITE setMatchCase NOTIFY optionsChanged)
    // A replacement is also added to the words for this video, in the same step.
    Q_PROPERTY(bool addToWords READ addToWords WRITE setAddToWords NOTIFY optionsChanged)
    Q_PROPERTY(int count READ count NOTIFY matchesChanged)
    Q_PROPERTY(int current READ current NOTIFY matchesChanged)  // the chosen match, from 0; -1 when none
    // "3 of 12", "No matches"; empty without a query.
    Q_PROPERTY(QString countText READ countText NOTIFY matchesChanged)
    // The chosen match's line: its row and id; -1 and empty when none.
    Q_PROPERTY(int currentLine READ currentLine NOTIFY matchesChanged)
    Q_PROPERTY(QString currentLineID READ currentLineID NOTIFY matchesChanged)
    // What the last replacement did ("Replaced 12"), or why it was refused;
    // cleared when the query or the replacement changes.
    Q_PROPERTY(QString info READ info NOTIFY infoChanged)

public:
    // Said when a replacement is not a word.
    static constexpr const char* notAWord = "Replace with a word or some text, not only spaces.";

    FindPart(EditorModel& editor, QObject* parent);

    [[nodiscard]] bool isOpen() const { return open_; }
    void setOpen(bool open);
    [[nodiscard]] QString query() const { return query_; }
    void setQuery(const QString& q);
    [[nodiscard]] QString replacement() const { return replacement_; }
    void setReplacement(const QString& r);
    [[nodiscard]] bool wholeWords() const { return wholeWords_; }
    void setWholeWords(bool on);
    [[nodiscard]] bool matchCase() const { return matchCase_; }
    void setMatchCase(bool on);
    [[nodiscard]] bool addToWords() const { return addToWords_; }
    void setAddToWords(bool on);
    [[nodiscard]] int count() const { return static_cast<int>(matches_.size()); }
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] int currentLine() const;
    [[nodiscard]] QString currentLineID() const;
    [[nodiscard]] QString info() const { return info_; }
    [[nodiscard]] const std::vector<CaptionFind::Match>& matches() const { return matches_; }

    // The match after (before) the chosen one, round from the last (first).
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Replaces the chosen match and chooses the next one.
    Q_INVOKABLE void replace();
    Q_INVOKABLE void replaceAll();

signals:
    void openChanged();
    void queryChanged();
    void replacementChanged();
    void optionsChanged();
    void matchesChanged();
    void infoChanged();
    // The user moved to the chosen match.
    void chosen();

private:
    // Where the chosen match is: its line (id, and row for a line gone) and
    // its first byte.
    struct Anchor {
        Uuid line;
        std::size_t row = 0, from = 0;
        friend bool operator==(const Anchor&, const Anchor&) = default;
    };
    [[nodiscard]] CaptionFind::Options options() const;
    // Finds the matches again and chooses the first at or after `at` (the
    // first of all when none is).
    void refind(const Anchor& at);
    // Chooses match `index` (-1: none) and remembers where it is (none
    // keeps the place of the match chosen last).
    void setCurrent(int index);
    void choose(int index);
    void setInfo(const QString& text);
    // The replacement as it goes in, or the refusal said.
    [[nodiscard]] std::optional<std::string> acceptedReplacement();
    // Adds the replacement to the words for this video when asked to.
    void addWordTo(Project& p, const std::string& replacement) const;

    EditorModel& editor_;
    bool open_ = false;
    QString query_, replacement_, info_;
    bool wholeWords_ = false, matchCase_ = false, addToWords_ = false;
    std::vector<CaptionFind::Match> matches_;
    int current_ = -1;
    std::optional<Anchor> anchor_;  // where the chosen match is, or the last one was
    bool replacing_ = false;  // this part's own replacement is being assigned
};

}  // namespace orvana
