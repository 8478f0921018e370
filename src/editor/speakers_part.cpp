/*
 * Keeps a row model of the project's speakers in step with the editor, and turns user commands
 * into project edits. Commands check their input against the current project and go through
 * editProject; the editor's assigned signal then leads back to projectAssigned, which refreshes
 * the rows, so no command touches the list itself. A search runs on a worker that has only copies,
 * and posts its progress and result back to the part. The result is applied to the project as it
 * stands at that moment, and clearing the editor's status is what ends the finding state.
 */
#include "editor/speakers_part.h"

#include "editor/editor_model.h"
#include "editor/qt_values.h"

#include <QVariantMap>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <exception>
#include <string>

namespace orvana {

namespace {

// A negative index is refused before the cast, which would turn it into a huge unsigned value.
bool inRange(int i, std::size_t size) { return i >= 0 && static_cast<std::size_t>(i) < size; }

// How many lines each speaker of the project says.
std::vector<int> lineCounts(const Project& p) {
    // One entry per speaker, zero for those without lines, so the result can be indexed like
    // p.speakers. Lines for which Speakers::of gives nothing count for nobody.
    std::vector<int> out(p.speakers.size(), 0);
    for (const CaptionLine& l : p.lines)
        if (auto s = Speakers::of(l, p.speakers)) ++out[static_cast<std::size_t>(*s)];
    return out;
}

// A search numbers the speakers anew and names them "Speaker 1"…; what the
// user chose for a speaker before (a name, a colour) goes to the speaker
// found who says most of that speaker's words, each to one at most, the
// most shared words first.
void keepChosen(const std::vector<CaptionLine>& lines, const std::vector<Speaker>& speakers,
                Speakers::Assigned& found) {
    // Matching goes by word id, so the old and the found lines need not be divided alike.
    std::unordered_map<Uuid, int> was;  // word → the speaker who said it before
    for (const CaptionLine& l : lines)
        if (auto s = Speakers::of(l, speakers))
            for (const Word& w : l.words) was[w.id] = *s;
    std::map<std::pair<int, int>, int> shared;  // (before, found) → words
    for (const CaptionLine& l : found.lines)
        if (auto s = Speakers::of(l, found.speakers))
            for (const Word& w : l.words)
                if (auto it = was.find(w.id); it != was.end()) ++shared[{it->second, *s}];
    std::vector<std::pair<int, std::pair<int, int>>> pairs;
    for (const auto& [who, n] : shared) pairs.push_back({n, who});
    // Ties keep the map's order, lower old index first and then lower found index, so equal counts
    // give the same outcome each time.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Greedy matching: with (old 0, found 1) sharing 30 words, (1, 1) 12 and (1, 0) 5, found 1
    // takes from old 0, the second pair is skipped because found 1 is given, and found 0 takes
    // from old 1.
    std::set<int> taken, given;
    for (const auto& [n, who] : pairs) {
        const auto [before, now] = who;
        if (taken.contains(before) || given.contains(now)) continue;
        taken.insert(before);
        given.insert(now);
        const Speaker& chosen = speakers[static_cast<std::size_t>(before)];
        Speaker& speaker = found.speakers[static_cast<std::size_t>(now)];
        // A default name belongs to a position, not a person: old speaker 0 matched to found 1
        // must not bring "Speaker 1" along, or two speakers could bear it. Both forms are tested,
        // since a project may hold the model's name or the window's translated one.
        if (chosen.name != Speakers::defaultName(before) &&
            chosen.name != SpeakersPart::defaultName(before).toStdString())
            speaker.name = chosen.name;
        // Compared with the default of the old index, for the same reason as the name.
        if (chosen.colour != Speakers::defaultColour(before)) speaker.colour = chosen.colour;
    }
}

}  // namespace

QString SpeakersPart::defaultName(int index) { return tr("Speaker %1").arg(index + 1); }

void SpeakersPart::nameForTheWindow(std::vector<Speaker>& speakers) {
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        const int index = static_cast<int>(i);
        // Only a name still equal to the model's default for that very position is replaced; other
        // names stay.
        if (speakers[i].name == Speakers::defaultName(index)) speakers[i].name = defaultName(index).toStdString();
    }
}

// --- the list ------------------------------------------------------------------------

SpeakerListModel::SpeakerListModel(QObject* parent) : QAbstractListModel(parent) {}

// The two vectors must have the same length: rows are counted from speakers, and lineCounts is
// indexed by the same row without a check of its own.
void SpeakerListModel::setSpeakers(const std::vector<Speaker>& speakers, const std::vector<int>& lineCounts) {
    if (speakers == speakers_ && lineCounts == lineCounts_) return;
    if (speakers.size() != speakers_.size()) {
        beginResetModel();
        speakers_ = speakers;
        lineCounts_ = lineCounts;
        endResetModel();
        emit countChanged();
        return;
    }
    // The new values are in place before any dataChanged goes out, so a view that reads data() in
    // response gets them; the old ones are kept only to find the rows that differ.
    const auto before = std::exchange(speakers_, speakers);
    const auto countsBefore = std::exchange(lineCounts_, lineCounts);
    for (std::size_t i = 0; i < speakers_.size(); ++i)
        if (speakers_[i] != before[i] || lineCounts_[i] != countsBefore[i])
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
}

int SpeakerListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(speakers_.size());
}

QVariant SpeakerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !inRange(index.row(), speakers_.size())) return {};
    const auto i = static_cast<std::size_t>(index.row());
    switch (role) {
        case IndexRole: return index.row();
        case Qt::DisplayRole:
        case NameRole: return qs(speakers_[i].name);
        case ColourRole: return toQColor(speakers_[i].colour);
        case LineCountRole: return lineCounts_[i];
        default: return {};
    }
}

QHash<int, QByteArray> SpeakerListModel::roleNames() const {
    return {{IndexRole, "speakerIndex"}, {NameRole, "name"}, {ColourRole, "colour"}, {LineCountRole, "lineCount"}};
}

// --- the part --------------------------------------------------------------------------

SpeakersPart::SpeakersPart(EditorModel& editor)
    : QObject(&editor), editor_(editor), list_(new SpeakerListModel(this)) {
    // The assigned signal tells only of later changes, so the rows are filled once here.
    refreshList();
    connect(&editor_, &EditorModel::assigned, this, &SpeakersPart::projectAssigned);
    // The search's status goes with its job: a Stop, or the job's end,
    // clears it.
    connect(&editor_, &EditorModel::statusChanged, this, [this] {
        // The progress property shares findingChanged, so a status change during the search has to
        // emit it again though finding_ stays the same.
        if (!editor_.status()) setFinding(false);
        else if (finding_) emit findingChanged();
    });
}

SpeakersPart::~SpeakersPart() = default;

void SpeakersPart::projectAssigned(const Project& before) {
    const Project& now = editor_.project();
    if (before.speakers != now.speakers) emit speakersChanged();
    // The rows also depend on the lines, through the counts; speakersChanged above does not.
    if (before.speakers != now.speakers || before.lines != now.lines) refreshList();
}

void SpeakersPart::refreshList() { list_->setSpeakers(editor_.project().speakers, lineCounts(editor_.project())); }

int SpeakersPart::count() const { return static_cast<int>(editor_.project().speakers.size()); }

QVariantList SpeakersPart::speakerList() const {
    QVariantList out;
    const auto& speakers = editor_.project().speakers;
    for (std::size_t i = 0; i < speakers.size(); ++i)
        out.push_back(QVariantMap{
            {"index", static_cast<int>(i)}, {"name", qs(speakers[i].name)}, {"colour", toQColor(speakers[i].colour)}});
    return out;
}

QVariant SpeakersPart::progressValue() const {
    // An invalid QVariant reaches QML as undefined, which keeps an unknown share apart from 0.
    if (!finding_ || !editor_.statusFraction()) return {};
    return *editor_.statusFraction();
}

void SpeakersPart::setFinding(bool on) {
    if (on == finding_) return;
    finding_ = on;
    emit findingChanged();
}

void SpeakersPart::setNote(const QString& text) {
    if (text == note_) return;
    note_ = text;
    emit noteChanged();
}

// --- the commands ----------------------------------------------------------------------

void SpeakersPart::rename(int speaker, const QString& name) {
    const std::string wanted = name.trimmed().toStdString();
    if (wanted.empty() || !inRange(speaker, editor_.project().speakers.size())) return;
    if (editor_.project().speakers[static_cast<std::size_t>(speaker)].name == wanted) return;
    // The key holds the speaker's index, so renaming speaker 0 and then speaker 1 gives two
    // different keys and the steps stay apart.
    editor_.editProject([&](Project& p) { p.speakers[static_cast<std::size_t>(speaker)].name = wanted; },
                        {tr("Rename Speaker").toStdString(), "speaker-name-" + std::to_string(speaker)});
}

void SpeakersPart::setColour(int speaker, const QColor& colour) {
    if (!colour.isValid() || !inRange(speaker, editor_.project().speakers.size())) return;
    const RGBA wanted = fromQColor(colour);
    if (editor_.project().speakers[static_cast<std::size_t>(speaker)].colour == wanted) return;
    editor_.editProject([&](Project& p) { p.speakers[static_cast<std::size_t>(speaker)].colour = wanted; },
                        {tr("Speaker Colour").toStdString(), "speaker-colour-" + std::to_string(speaker)});
}

void SpeakersPart::mergeInto(int from, int into) {
    const auto n = editor_.project().speakers.size();
    if (from == into || !inRange(from, n) || !inRange(into, n)) return;
    editor_.editProject([&](Project& p) { Speakers::mergeInto(p.speakers, p.lines, from, into); },
                        {tr("Merge Speakers").toStdString(), {}});
}

void SpeakersPart::setSpeakerForLineID(const QString& lineID, int speaker, bool restOfTurn) {
    const Project& now = editor_.project();
    const std::string id = lineID.toStdString();
    const auto it = std::find_if(now.lines.begin(), now.lines.end(), [&](const CaptionLine& l) { return l.id.text() == id; });
    if (it == now.lines.end()) return;
    auto lines = Speakers::reassign(now.lines, static_cast<int>(it - now.lines.begin()), speaker,
                                    static_cast<int>(now.speakers.size()),
                                    restOfTurn ? Speakers::Reach::restOfTurn : Speakers::Reach::line);
    // Unchanged lines mean there was nothing to reassign; returning here keeps an empty step out
    // of the history.
    if (lines == now.lines) return;
    editor_.editProject([&](Project& p) { p.lines = std::move(lines); }, {tr("Change Speaker").toStdString(), {}});
}

void SpeakersPart::findAgain(int count) {
    // A status means some job is already under way, whichever part began it. A count of 0 passes,
    // as it asks the search to decide the number.
    if (editor_.status() || editor_.project().lines.empty() || count < 0 || count > Speakers::most) return;
    setNote({});
    editor_.setErrorText(std::nullopt);
    // Tested before the status and the job are touched, so this return leaves nothing to undo.
    if (!editor_.services().findSpeakers) {
        setNote(tr("Finding speakers is not available here."));
        return;
    }
    const std::string finding = tr("Finding speakers…").toStdString();
    editor_.setStatus(finding, std::nullopt);
    editor_.speechJob().begin(tr("Finding speakers"));
    setFinding(true);
    background_.start(editor_.speechJob(), [find = editor_.services().findSpeakers, video = editor_.videoFile(),
                                            lines = editor_.project().lines, count, finding](const auto& context) {
        std::vector<SpeakerTurn> turns;
        std::exception_ptr failure;
        try {
            turns = find(video, lines, count, context.stop(), [context, finding](double fraction) {
                context.post([finding, fraction](SpeakersPart& m) {
                    // A fraction may arrive after the status was cleared; setting it then would
                    // bring the status back with no job behind it, and findAgain would refuse to
                    // start.
                    if (m.finding_) m.editor_.setStatus(finding, std::clamp(fraction, 0.0, 1.0));
                });
            });
        } catch (...) {
            // Carried over as a value, so that a failed search still reaches the post below, which
            // clears the status and ends the job.
            failure = std::current_exception();
        }
        context.post([failure, turns = std::move(turns)](SpeakersPart& m) {
            // A Stop leaves the lines alone, even when the turns came.
            const bool stopped = m.editor_.speechJob().stopRequested();
            if (!failure && !stopped) m.takeTurns(turns);
            else if (failure && !isCancellation(failure) && !stopped) m.editor_.setErrorText(failureMessage(failure));
            // Reached after success, failure and Stop alike. Clearing the status also resets
            // finding_, through the handler connected in the constructor.
            m.editor_.setStatus(std::nullopt, std::nullopt);
            m.editor_.speechJob().end();
        });
    });
}

void SpeakersPart::takeTurns(const std::vector<SpeakerTurn>& turns) {
    auto assigned = Speakers::assign(editor_.project().lines, turns);
    nameForTheWindow(assigned.speakers);
    // Runs after the window's names are set, so chosen names overwrite them, and before the edit,
    // while the project still holds the old lines and speakers to compare with.
    keepChosen(editor_.project().lines, editor_.project().speakers, assigned);
    // Counted now because the edit below moves the speakers out of assigned, and the note still
    // needs the number.
    const int found = static_cast<int>(assigned.speakers.size());
    const Project& now = editor_.project();
    // The search can switch colouring on but not off: with fewer than two speakers the user's
    // setting stays.
    const bool colour = found >= 2 || now.style.colourBySpeaker;
    // A search that confirms what the project already holds adds no history step, though the note
    // is still set.
    if (assigned.lines != now.lines || assigned.speakers != now.speakers || colour != now.style.colourBySpeaker)
        editor_.editProject(
            [&](Project& p) {
                p.lines = std::move(assigned.lines);
                p.speakers = std::move(assigned.speakers);
                p.style.colourBySpeaker = colour;
            },
            {tr("Find Speakers").toStdString(), {}});
    if (found >= 2) setNote(tr("Found %n speakers.", nullptr, found));
    else if (turns.empty()) setNote(tr("No speech was found, so the lines have no speakers."));
    else setNote(tr("Only one voice was found, so the lines have no speakers."));
}

}  // namespace orvana
