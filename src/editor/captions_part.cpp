// The captions part: its own fields, and the commands on the lines. The
// speech commands are in speech_commands.cpp.
#include "editor/captions_part.h"

#include "editor/app_settings.h"
#include "editor/editor_model.h"
#include "editor/qt_values.h"
#include "model/builder.h"
#include "model/line_breaks.h"
#include "model/confidence.h"
#include "model/vocabulary.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace orvana {

// The editor is the QObject parent of this part, and this part is the parent of its list model.
// The model is filled by hand here because `assigned` tells only of later changes.
CaptionsPart::CaptionsPart(EditorModel& editor)
    : QObject(&editor), editor_(editor), lines_(new CaptionLinesModel(this)) {
    lines_->setProject(editor_.project());
    connect(&editor_, &EditorModel::assigned, this, &CaptionsPart::projectAssigned);
    // The shared object outlives this part; giving `this` as the context ends the connection when
    // the part is destroyed, so the lambda never runs on a dead object.
    connect(&AppSettings::changes(), &AppSettings::wordsToCheckChanged, this, [this] {
        emit settingsChanged();
        emit uncertainChanged();
    });
    connect(&AppSettings::changes(), &AppSettings::vocabularyChanged, this, [this] { updateSpelling(true); });
    updateSpelling(true);
    // Made after the connection above, so that the list holds the lines its
    // matches name before it tells of them.
    find_ = new FindPart(editor_, this);
}

CaptionsPart::~CaptionsPart() = default;

// Compares the project before the assignment with the one now and announces only what differs. The
// list model is updated before linesChanged() goes out, so a listener that looks at the rows finds
// the new ones.
void CaptionsPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    const bool trimmed = before.trimStart != now.trimStart || before.trimEnd != now.trimEnd;
    // Cuts, fillers, trim and speakers count here although the lines may be equal, because the
    // model is given the whole project, not just its lines.
    if (before.lines != now.lines || before.cuts != now.cuts || before.fillers != now.fillers || trimmed ||
        before.speakers != now.speakers)
        lines_->setProject(now);
    if (before.lines != now.lines || before.madeWithVoice != now.madeWithVoice) emit linesChanged();
    if (before.lines != now.lines) emit uncertainChanged();
    // The flag tells updateSpelling() whether the video's own words changed; an edit of the lines
    // or another language alone passes false.
    if (before.lines != now.lines || before.vocabulary != now.vocabulary || before.languageID != now.languageID)
        updateSpelling(before.vocabulary != now.vocabulary);
    if (before.languageID != now.languageID || before.vocabulary != now.vocabulary ||
        before.maxWords != now.maxWords || before.maxChars != now.maxChars)
        emit settingsChanged();
}

// An int, like the line indices the commands take, so that their range tests compare signed
// numbers and an index of -1 is turned away.
int CaptionsPart::lineCount() const { return static_cast<int>(editor_.project().lines.size()); }
bool CaptionsPart::madeWithVoice() const { return editor_.project().madeWithVoice; }
QString CaptionsPart::languageID() const { return qs(editor_.project().languageID); }
int CaptionsPart::maxWords() const { return editor_.project().maxWords; }
int CaptionsPart::maxChars() const { return editor_.project().maxChars; }

double CaptionsPart::uncertainBelow() const {
    const auto& below = editor_.services().uncertainBelow;
    // The service is optional: without a function to ask, the model's default threshold applies.
    // It is asked again at each call, so no threshold is kept here that could go stale.
    return below ? below() : WordConfidence::defaultThreshold;
}

int CaptionsPart::uncertainCount() const { return WordConfidence::uncertainCount(editor_.project().lines, uncertainBelow()); }

// Finds the next uncertain word from the given one, or the previous one when `backwards` is set,
// and describes it for the window. If either ID is not found, the search gets no starting word. An
// invalid QVariant means there is no such word.
QVariant CaptionsPart::uncertainWord(const QString& lineID, const QString& wordID, bool backwards) const {
    const Project& p = editor_.project();
    std::optional<WordConfidence::WordAt> from;
    if (auto line = lineIndex(lineID))
        if (auto word = wordIndex(*line, wordID)) from = {static_cast<std::size_t>(*line), static_cast<std::size_t>(*word)};
    const auto found = WordConfidence::next(p.lines, from, backwards, uncertainBelow());
    if (!found) return {};
    const CaptionLine& line = p.lines[found->line];
    // Where the word is in the row's text (the words joined by spaces), in
    // the text field's units.
    qsizetype at = 0;
    // Sizes are taken after conversion to QString, which counts UTF-16 units where std::string
    // counts bytes: "é" is one unit but two bytes in UTF-8. The 1 is the joining space. For "so
    // the cat" and word 2, `at` is 2 + 1 + 3 + 1 = 7 and the range ends at 10.
    for (std::size_t w = 0; w < found->word; ++w) at += qs(line.words[w].text).size() + 1;
    const qsizetype length = qs(line.words[found->word].text).size();
    const auto timeline = p.timeline();
    // Without timeline pieces a source time is passed on unchanged; otherwise it is mapped to the
    // time in the edited video.
    const auto output = [&](double source) { return timeline.pieces.empty() ? source : timeline.toOutput(source); };
    // `from` and `to` enclose the word, with `to` one past its last unit, while `start` and `end`
    // are the times of the whole line.
    return QVariantMap{{"line", static_cast<int>(found->line)},
                       {"lineID", qs(line.id.text())},
                       {"word", static_cast<int>(found->word)},
                       {"wordID", qs(line.words[found->word].id.text())},
                       {"from", static_cast<int>(at)},
                       {"to", static_cast<int>(at + length)},
                       {"start", output(line.start())},
                       {"end", output(line.end())}};
}

void CaptionsPart::loadLanguages() {
    const auto& services = editor_.services();
    if (!languages_.empty() || !services.languages) return;
    // The worker takes a copy of the function and so does not reach into the editor from its
    // thread. The answer comes back through post(), which drops it if this part is gone by then.
    background_.start([list = services.languages](const auto& context) {
        std::vector<Transcriber::Language> found;
        try {
            found = list();
        } catch (...) {
            // No engine, no languages: making captions reports why.
        }
        context.post([found = std::move(found)](CaptionsPart& c) {
            // Two calls made before the first answer each start a worker. The first list that is
            // not empty stays, and a later answer ends here without a second signal.
            if (!c.languages_.empty()) return;
            c.languages_ = found;
            emit c.languagesChanged();
            const auto& preferred = c.editor_.services().preferred;
            if (!preferred) return;
            const std::string pick = preferred(c.editor_.project().languageID, c.languages_);
            // Assigns only a different pick, so a project whose language is already the preferred
            // one is left untouched.
            if (pick != c.editor_.project().languageID) {
                Project p = c.editor_.project();
                p.languageID = pick;
                c.editor_.assign(std::move(p), nullptr);  // the user did not make this change
            }
            c.resumeListening();
        });
    });
}

// Turns an ID into the line's present index, or nothing when the ID is malformed or its line is
// gone. The ...ForLineID commands look it up at the moment they run, so lines added or removed
// meanwhile cannot make them hit a neighbour.
std::optional<int> CaptionsPart::lineIndex(const QString& lineID) const {
    const auto id = Uuid::parse(lineID.toStdString());
    if (!id) return std::nullopt;
    for (std::size_t i = 0; i < editor_.project().lines.size(); ++i)
        if (editor_.project().lines[i].id == *id) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> CaptionsPart::wordIndex(int line, const QString& wordID) const {
    const auto id = Uuid::parse(wordID.toStdString());
    if (!id) return std::nullopt;
    // `line` is used unchecked and must be a valid index; the callers here pass what lineIndex()
    // has just returned.
    const auto& words = editor_.project().lines[static_cast<std::size_t>(line)].words;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].id == *id) return static_cast<int>(i);
    return std::nullopt;
}

void CaptionsPart::setTextForLineID(const QString& text, const QString& lineID) {
    if (auto line = lineIndex(lineID)) setText(text, *line);
}

void CaptionsPart::splitForLineID(const QString& lineID, const QString& afterWordID) {
    if (auto line = lineIndex(lineID))
        if (auto word = wordIndex(*line, afterWordID)) split(*line, *word);
}

void CaptionsPart::mergeForLineID(const QString& lineID, const QString& nextID) {
    auto line = lineIndex(lineID);
    // Joins only if the named line still follows directly: with the first at index 3 and `nextID`
    // now at 5, nothing happens. An ID that is not found compares unequal too.
    if (line && !nextID.isEmpty() && lineIndex(nextID) == *line + 1) merge(*line);
}

void CaptionsPart::deleteForLineID(const QString& lineID) {
    if (auto line = lineIndex(lineID)) deleteLine(*line);
}

void CaptionsPart::toggleEmphasisForLineID(const QString& lineID, const QString& wordID) {
    if (auto line = lineIndex(lineID))
        if (auto word = wordIndex(*line, wordID)) toggleEmphasis(*line, *word);
}

void CaptionsPart::shiftForLineID(const QString& lineID, double seconds) {
    if (auto line = lineIndex(lineID)) shiftLine(*line, seconds);
}

QString CaptionsPart::lineIDAfter(const QString& lineID) const {
    auto line = lineIndex(lineID);
    // The last line has none after it: index 4 of 5 lines gives 4 + 1 >= 5, and the empty ID is
    // returned.
    if (!line || *line + 1 >= lineCount()) return {};
    return qs(editor_.project().lines[static_cast<std::size_t>(*line + 1)].id.text());
}

void CaptionsPart::setText(const QString& text, int line) {
    if (line < 0 || line >= lineCount()) return;
    editor_.editProject([&](Project& p) {
        auto edited = CaptionBuilder::edit(p.lines[static_cast<std::size_t>(line)], text.toStdString());
        // When edit() gives back no line, the caption is removed in the same edit. The return
        // matters: after erasing the last line, `line` would point past the end in the steps
        // below.
        if (!edited) {
            p.lines.erase(p.lines.begin() + line);
            return;
        }
        // Typed over, or the same text confirmed: the user says these are
        // the words spoken.
        p.lines[static_cast<std::size_t>(line)] = std::move(*edited);
        p.lines = WordConfidence::confirmed(std::move(p.lines), static_cast<std::size_t>(line));
        // The ID is read from the line as it stands after the replacement, so the mark belongs to
        // the line now in the project.
        p.markKnown({p.lines[static_cast<std::size_t>(line)].id});
    }, {"Edit Caption", {}});
}

void CaptionsPart::setMaxWords(int n) {
    // Clamped before the comparison, so asking for 20 when the limit is already 12 makes no edit.
    n = std::clamp(n, 1, 12);
    if (n == editor_.project().maxWords) return;
    editor_.editProject([&](Project& p) {
        p.maxWords = n;
        p.lines = CaptionBuilder::regroupReadably(p.lines, p.languageID, n, p.maxChars);
    }, {"Words per Line", {}});
}

void CaptionsPart::setMaxChars(int n) {
    // Zero and negative numbers become 0, which stays outside the clamp; otherwise it would be
    // raised to minLineChars. The regrouping below gets this 0 as it is.
    n = n > 0 ? std::clamp(n, minLineChars, maxLineChars) : 0;
    if (n == editor_.project().maxChars) return;
    editor_.editProject([&](Project& p) {
        p.maxChars = n;
        p.lines = CaptionBuilder::regroupReadably(p.lines, p.languageID, p.maxWords, n);
    }, {"Characters per Line", {}});
}

void CaptionsPart::shiftAll(double seconds) {
    // std::nullopt stands where shiftLine() passes its index, so the shift is not tied to one
    // line.
    editor_.editProject([&](Project& p) { p.lines = CaptionBuilder::shift(p.lines, seconds, std::nullopt, p.duration); },
                {"Move All Captions", {}});
}

void CaptionsPart::shiftLine(int line, double seconds) {
    editor_.editProject([&](Project& p) { p.lines = CaptionBuilder::shift(p.lines, seconds, line, p.duration); },
                {"Move Caption", {}});
}

void CaptionsPart::split(int line, int afterWord) {
    editor_.editProject([&](Project& p) {
        // Read before the split, while `line` still names the whole caption. The range tests come
        // first so that a bad index is not used to look up the ID.
        const bool known = line >= 0 && line < lineCount() && p.isKnown(p.lines[static_cast<std::size_t>(line)].id);
        p.lines = CaptionBuilder::split(p.lines, line, afterWord);
        // Both halves of a known line hold known words.
        if (known && static_cast<std::size_t>(line) + 1 < p.lines.size())
            p.markKnown({p.lines[static_cast<std::size_t>(line) + 1].id});
    }, {"Split Caption", {}});
}

void CaptionsPart::merge(int line) {
    editor_.editProject([&](Project& p) {
        // The joined line is known only when both of its parts were.
        const bool known = line >= 0 && line + 1 < lineCount() &&
                           p.isKnown(p.lines[static_cast<std::size_t>(line)].id) &&
                           p.isKnown(p.lines[static_cast<std::size_t>(line) + 1].id);
        p.lines = CaptionBuilder::merge(p.lines, line);
        // `known` was worked out before the join because afterwards line + 1 no longer names the
        // second part. If only the first part was known, the ID now at `line` is taken off the
        // known list.
        if (!known && line >= 0 && static_cast<std::size_t>(line) < p.lines.size())
            std::erase(p.known, p.lines[static_cast<std::size_t>(line)].id);
    }, {"Join Captions", {}});
}

void CaptionsPart::deleteLine(int line) {
    // The check must come before the erase, as an iterator outside the list would be undefined
    // behaviour.
    if (line < 0 || line >= lineCount()) return;
    editor_.editProject([&](Project& p) { p.lines.erase(p.lines.begin() + line); }, {"Delete Caption", {}});
}

void CaptionsPart::toggleEmphasis(int line, int word) {
    editor_.editProject([&](Project& p) { p.lines = CaptionBuilder::toggleEmphasis(p.lines, line, word); }, {"Emphasis", {}});
}

void CaptionsPart::autoEmphasis() {
    editor_.editProject([&](Project& p) { p.lines = CaptionBuilder::autoEmphasis(p.lines); }, {"Pick Emphasis Words", {}});
}

void CaptionsPart::clearEmphasis() {
    // Clears the words of all lines within one edit, so the change has a single title instead of
    // one for each word.
    editor_.editProject([&](Project& p) {
        for (CaptionLine& l : p.lines)
            for (Word& w : l.words) w.emphasis = false;
    }, {"Clear Emphasis", {}});
}

// Empty until the answer to loadLanguages() has arrived; languagesChanged() tells when to read it
// again.
QVariantList CaptionsPart::languageList() const {
    QVariantList list;
    for (const auto& l : languages_) list.push_back(QVariantMap{{"id", qs(l.id)}, {"name", qs(l.name)}});
    return list;
}

QString CaptionsPart::vocabulary() const {
    QStringList entries;
    for (const auto& e : editor_.project().vocabulary) entries << qs(e);
    return entries.join(QLatin1Char('\n'));
}

void CaptionsPart::setVocabulary(const QString& v) {
    auto entries = Vocabulary::parseLenient(v.toStdString());
    // Compares parsed entries, not the typed text, so typing that leaves the entries the same
    // makes no edit. `entries` is moved from only after the comparison.
    if (entries != editor_.project().vocabulary)
        editor_.editProject([&](Project& p) { p.vocabulary = std::move(entries); }, {"Words for This Video", "vocabulary"});
}

void CaptionsPart::setLanguageID(const QString& v) {
    if (v.toStdString() != editor_.project().languageID) editor_.editProject([&](Project& p) { p.languageID = v.toStdString(); }, {"Language", "language"});
}

}  // namespace orvana
