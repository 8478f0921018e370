#include "editor/find_part.h"

#include "editor/editor_model.h"
#include "editor/qt_values.h"
#include "model/vocabulary.h"

#include <algorithm>
#include <utility>

namespace orvana {

FindPart::FindPart(EditorModel& editor, QObject* parent) : QObject(parent), editor_(editor) {
    connect(&editor_, &EditorModel::assigned, this, [this](const Project& before) {
        if (replacing_) return;  // replace() and replaceAll() find again themselves
        setInfo({});                // an undo or another edit: what was replaced is no longer the news
        const Project& now = editor_.project();
        if (!open_ || (before.lines == now.lines && before.languageID == now.languageID)) return;
        refind(anchor_.value_or(Anchor{}));
    });
}

CaptionFind::Options FindPart::options() const {
    return {.wholeWords = wholeWords_,
            .matchCase = matchCase_,
            .turkic = CaptionFind::turkicLanguage(editor_.project().languageID)};
}

void FindPart::setCurrent(int index) {
    current_ = index;
    if (index < 0) return;  // the place stays, for the matches an undo brings back
    const auto& m = matches_[static_cast<std::size_t>(index)];
    anchor_ = Anchor{editor_.project().lines[m.line].id, m.line, m.from};
}

void FindPart::refind(const Anchor& at) {
    auto found = open_ ? CaptionFind::find(editor_.project().lines, query_.toStdString(), options())
                       : std::vector<CaptionFind::Match>{};
    // The line the anchor names, where it is now (or where it was, when gone).
    const auto& lines = editor_.project().lines;
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const CaptionLine& l) { return l.id == at.line; });
    const std::size_t row = it != lines.end() ? static_cast<std::size_t>(it - lines.begin()) : at.row;
    const auto next = std::find_if(found.begin(), found.end(), [&](const CaptionFind::Match& m) {
        return m.line > row || (m.line == row && m.from >= at.from);
    });
    const int chosen = found.empty() ? -1 : next == found.end() ? 0 : static_cast<int>(next - found.begin());
    const bool same = found == matches_ && chosen == current_;
    const auto was = anchor_;
    matches_ = std::move(found);
    setCurrent(chosen);
    // The same places may name other lines now (an undo, a line deleted).
    if (!same || anchor_ != was) emit matchesChanged();
}

void FindPart::choose(int index) {
    if (matches_.empty()) return;
    const int n = count();
    setCurrent(((index % n) + n) % n);
    emit matchesChanged();
    emit chosen();
}

void FindPart::setInfo(const QString& text) {
    if (text == info_) return;
    info_ = text;
    emit infoChanged();
}

void FindPart::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    emit openChanged();
    refind({});
}

void FindPart::setQuery(const QString& q) {
    if (q == query_) return;
    query_ = q;
    emit queryChanged();
    setInfo({});
    refind({});
    if (current_ >= 0) emit chosen();
}

void FindPart::setReplacement(const QString& r) {
    if (r == replacement_) return;
    replacement_ = r;
    emit replacementChanged();
    setInfo({});
}

void FindPart::setWholeWords(bool on) {
    if (on == wholeWords_) return;
    wholeWords_ = on;
    emit optionsChanged();
    refind(anchor_.value_or(Anchor{}));
}

void FindPart::setMatchCase(bool on) {
    if (on == matchCase_) return;
    matchCase_ = on;
    emit optionsChanged();
    refind(anchor_.value_or(Anchor{}));
}

void FindPart::setAddToWords(bool on) {
    if (on == addToWords_) return;
    addToWords_ = on;
    emit optionsChanged();
}

QString FindPart::countText() const {
    if (CaptionFind::normalisedQuery(query_.toStdString()).empty() || !open_) return {};
    if (matches_.empty()) return tr("No matches");
    return tr("%1 of %2").arg(current_ + 1).arg(count());
}

int FindPart::currentLine() const {
    return current_ < 0 ? -1 : static_cast<int>(matches_[static_cast<std::size_t>(current_)].line);
}

QString FindPart::currentLineID() const {
    const int line = currentLine();
    return line < 0 ? QString() : qs(editor_.project().lines[static_cast<std::size_t>(line)].id.text());
}

void FindPart::next() { choose(current_ + 1); }

void FindPart::previous() { choose(current_ < 0 ? -1 : current_ - 1); }

std::optional<std::string> FindPart::acceptedReplacement() {
    auto text = CaptionFind::replacementText(replacement_.toStdString());
    if (!text) setInfo(notAWord);
    return text;
}

void FindPart::addWordTo(Project& p, const std::string& replacement) const {
    if (!addToWords_) return;
    // Read as the words sheet reads what the user types: one entry a line,
    // a repeat (in any case) or an entry too long left out.
    std::string list;
    for (const auto& entry : p.vocabulary) list += entry + '\n';
    p.vocabulary = Vocabulary::parseLenient(list + replacement);
}

void FindPart::replace() {
    if (current_ < 0) return;
    const auto with = acceptedReplacement();
    if (!with) return;
    const CaptionFind::Match m = matches_[static_cast<std::size_t>(current_)];
    // The next match is the first after the replacement, which may hold
    // the query itself.
    const Anchor after{editor_.project().lines[m.line].id, m.line, m.from + with->size()};
    replacing_ = true;
    editor_.editProject([&](Project& p) {
        if (auto lines = CaptionFind::replace(p.lines, m, *with)) p.lines = std::move(*lines);
        addWordTo(p, *with);
    }, {"Replace", {}});
    replacing_ = false;
    refind(after);
    setInfo(tr("Replaced %n", nullptr, 1));
    if (current_ >= 0) emit chosen();
}

void FindPart::replaceAll() {
    if (matches_.empty()) return;
    const auto with = acceptedReplacement();
    if (!with) return;
    std::size_t replaced = 0;
    replacing_ = true;
    editor_.editProject([&](Project& p) {
        if (auto r = CaptionFind::replaceAll(p.lines, query_.toStdString(), options(), *with)) {
            p.lines = std::move(r->lines);
            replaced = r->count;
        }
        addWordTo(p, *with);
    }, {"Replace All", {}});
    replacing_ = false;
    refind(anchor_.value_or(Anchor{}));
    setInfo(tr("Replaced %n", nullptr, replaced));
}

}  // namespace orvana
