/*
 * Shows the project's caption lines to a list view as rows, each with its words, speaker and the
 * cuts that fall in or beside it. setProject() and setLines() both go through apply(), which turns
 * the rows held into the new list by single removals, moves, inserts and updates matched by line
 * id. data() answers from the copies apply() stored, so a change of the project shows only after
 * the next call. The misspelled words are set on their own and outlast a new list.
 */
#include "editor/lines_model.h"
#include "editor/core_text.h"

#include "editor/qt_values.h"

#include <QVariantMap>

#include <algorithm>

namespace orvana {

namespace {
QString idText(const CaptionLine& l) { return QString::fromStdString(l.id.text()); }

// What a small chip can show of a name: the first letter of each of its
// first two words, a number whole ("Speaker 12" is "S12", "Anna" is "A").
QString initials(const QString& name) {
    // At most two words count: the third ends the loop before it adds anything.
    QString out;
    int words = 0;
    for (const QString& w : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (words++ == 2) break;
        bool number = false;
        w.toInt(&number);
        // A number is added as written, with all its digits. Of another word the first character
        // is taken, which is two code units when it lies outside the basic plane; half a pair
        // would not be a character.
        if (number) out += w;
        else out += w.left(w.front().isHighSurrogate() ? 2 : 1).toUpper();
    }
    return out;
}
}  // namespace

// Gives each cut a place among the rows: within every line it overlaps, else before the line that
// follows it, else after the last line. With lines at 2–4 s and 5–7 s, a cut at 4.2–4.8 s goes
// before the second, and one at 3.5–4.5 s within the first only, as it starts before that line's
// end.
QVariantList CaptionLinesModel::cutsOf(int row, int role) const {
    QVariantList out;
    const CaptionLine& line = lines_[static_cast<std::size_t>(row)];
    // The first row has no line above it, so any cut that ends by its start counts as before it.
    const double previousEnd = row > 0 ? lines_[static_cast<std::size_t>(row) - 1].end() : -1e300;
    const bool last = row + 1 == rowCount();
    for (std::size_t i = 0; i < cuts_.size(); ++i) {
        const Cut& c = cuts_[i];
        // Both comparisons are strict: a cut that only touches the line's start or end is beside
        // it, not within.
        const bool within = c.start < line.end() && c.end > line.start();
        bool wanted = false;
        std::string text;
        switch (role) {
            case CutsWithinRole:
                wanted = within;
                text = Cuts::keepLabel(c, fillers_);
                break;
            case CutsBeforeRole:
                wanted = !within && c.start >= previousEnd && c.end <= line.start();
                text = Cuts::label(c);
                break;
            case CutsAfterRole:
                wanted = last && !within && c.start >= line.end();
                text = Cuts::label(c);
                break;
            default: break;
        }
        // The index is the cut's place in the whole list, not in this row's, because
        // FormatPart::keepCut() counts over all the project's cuts.
        if (wanted) out.push_back(QVariantMap{{"index", static_cast<int>(i)}, {"text", shownText(text)}});
    }
    return out;
}

CaptionLinesModel::CaptionLinesModel(QObject* parent) : QAbstractListModel(parent) {}

int CaptionLinesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant CaptionLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const CaptionLine& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case LineIDRole: return idText(line);
        case Qt::DisplayRole:
        case TextRole: return QString::fromStdString(line.text());
        case StartRole: return line.start();
        case EndRole: return line.end();
        case WordsRole: {
            QVariantList words;
            words.reserve(static_cast<qsizetype>(line.words.size()));
            for (const Word& w : line.words)
                words.push_back(QVariantMap{{"id", QString::fromStdString(w.id.text())},
                                            {"text", QString::fromStdString(w.text)},
                                            {"emphasis", w.emphasis},
                                            {"confidence", w.confidence ? QVariant(*w.confidence) : QVariant()},
                                            {"misspelled", misspelled_.contains(w.id)}});
            return words;
        }
        case CutsBeforeRole:
        case CutsWithinRole:
        case CutsAfterRole: return cutsOf(index.row(), role);
        // Without a timeline, as after setLines(), the line's own start stands in for the output
        // time.
        case OutputStartRole: return timeline_.pieces.empty() ? line.start() : timeline_.toOutput(line.start());
        case SpeakerRole: {
            const auto s = Speakers::of(line, speakers_);
            // No speaker gives an invalid value, which a delegate can tell from a speaker with an
            // empty name.
            if (!s) return {};
            const Speaker& speaker = speakers_[static_cast<std::size_t>(*s)];
            const QString name = QString::fromStdString(speaker.name);
            return QVariantMap{{"index", *s},
                               {"name", name},
                               {"colour", toQColor(speaker.colour)},
                               {"initials", initials(name)}};
        }
        default: return {};
    }
}

QHash<int, QByteArray> CaptionLinesModel::roleNames() const {
    return {{LineIDRole, "lineID"}, {TextRole, "text"}, {StartRole, "start"}, {EndRole, "end"}, {WordsRole, "words"},
            {CutsBeforeRole, "cutsBefore"}, {CutsWithinRole, "cutsWithin"}, {CutsAfterRole, "cutsAfter"},
            {OutputStartRole, "outputStart"}, {SpeakerRole, "speaker"}};
}

void CaptionLinesModel::setMisspelled(std::unordered_set<Uuid> words) {
    if (words == misspelled_) return;
    // After the swap `words` holds the old set, so the loop can compare old with new and report
    // only the rows where a word's mark changed.
    std::swap(words, misspelled_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool changed = std::any_of(lines_[i].words.begin(), lines_[i].words.end(), [&](const Word& w) {
            return words.contains(w.id) != misspelled_.contains(w.id);
        });
        if (changed) emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {WordsRole});
    }
}

// Walks the new list once, making row i hold line i: a row whose line is
// gone is removed first; then each position either already holds its line
// (updated in place when it changed), or the line's row moves up from
// further down, or a new row is inserted. Rows are never rebuilt wholesale,
// so a view keeps the delegates (and a text field's focus) of lines that
// survive an edit.
void CaptionLinesModel::setProject(const Project& project) {
    apply(project.lines, project.speakers, project.cuts, project.fillers, project.timeline());
}

// Clears the speakers, cuts, filler words and timeline of an earlier project as well.
void CaptionLinesModel::setLines(const std::vector<CaptionLine>& lines) { apply(lines, {}, {}, {}, {}); }

void CaptionLinesModel::apply(const std::vector<CaptionLine>& lines, const std::vector<Speaker>& speakers,
                              const std::vector<Cut>& cuts, const std::vector<Word>& fillers,
                              const Cuts::Timeline& timeline) {
    const int before = rowCount();
    // Compared before the new value is stored, as the signals that depend on it come only at the
    // end. The values themselves are stored before any row changes, because a view may call data()
    // while rows are being inserted or moved.
    const bool speakersChanged = speakers != speakers_;
    speakers_ = speakers;
    const bool cutsChanged = cuts != cuts_ || fillers != fillers_ || timeline != timeline_;
    cuts_ = cuts;
    fillers_ = fillers;
    timeline_ = timeline;
    // From the end, so a removal does not shift the rows still to be looked at.
    for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i) {
        const Uuid& id = lines_[static_cast<std::size_t>(i)].id;
        bool kept = std::any_of(lines.begin(), lines.end(), [&](const CaptionLine& l) { return l.id == id; });
        if (kept) continue;
        beginRemoveRows({}, i, i);
        lines_.erase(lines_.begin() + i);
        endRemoveRows();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CaptionLine& want = lines[i];
        const int row = static_cast<int>(i);
        // Rows before i already hold their final lines here, so only row i and those below it can
        // still change.
        if (i < lines_.size() && lines_[i].id == want.id) {
            if (!(lines_[i] == want)) {
                lines_[i] = want;
                emit dataChanged(index(row), index(row));
            }
            continue;
        }
        // The search skips the settled rows, so a second line with the same id cannot pull an
        // earlier row away.
        auto found = std::find_if(lines_.begin() + static_cast<std::ptrdiff_t>(std::min(i, lines_.size())),
                                  lines_.end(), [&](const CaptionLine& l) { return l.id == want.id; });
        if (found != lines_.end()) {
            const int from = static_cast<int>(found - lines_.begin());
            // The row found is always below `row`, since row i itself did not match; a move onto
            // its own place would be refused by Qt. From A, B, C to C, A, B this is one move of
            // row 2 to row 0, after which A and B match where they stand.
            beginMoveRows({}, from, from, {}, row);
            CaptionLine moved = std::move(*found);
            lines_.erase(found);
            lines_.insert(lines_.begin() + row, std::move(moved));
            endMoveRows();
            // A moved line may have been edited too; the move alone does not make the view read
            // its values again.
            if (!(lines_[i] == want)) {
                lines_[i] = want;
                emit dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            lines_.insert(lines_.begin() + row, want);
            endInsertRows();
        }
    }
    // Only lines with the same id twice (a hand-edited file) leave rows over.
    if (lines_.size() > lines.size()) {
        // Each wanted line has its row by now, so what is left over is at the end and goes in one
        // removal.
        beginRemoveRows({}, static_cast<int>(lines.size()), static_cast<int>(lines_.size()) - 1);
        lines_.resize(lines.size());
        endRemoveRows();
    }
    if (rowCount() != before || cutsChanged) {
        // Which row shows a cut depends on its neighbours too.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1),
                             {CutsBeforeRole, CutsWithinRole, CutsAfterRole, OutputStartRole});
    }
    // A speaker renamed or recoloured, or the list made anew, shows on every row.
    if (speakersChanged && rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {SpeakerRole});
    // Sent last, when the rows are complete. One line replaced by another leaves the count as it
    // was and sends nothing.
    if (rowCount() != before) emit countChanged();
}

}  // namespace orvana
