// The editor model's cuts: pauses found on a worker from the sound and the
// captions' words, filler words, and single cuts taken back.
#include "editor/editor_model.h"

#include "editor/model_jobs.h"
#include "model/error.h"
#include "speech/pauses.h"

#include <cmath>

#include <QVariantMap>

namespace orvana {

namespace {

std::vector<Word> shownWords(const Project& p) {
    std::vector<Word> words;
    // Words are copied in line order, so the result is one flat list with no trace of the lines
    // they came from.
    for (const auto& l : p.lines) words.insert(words.end(), l.words.begin(), l.words.end());
    return words;
}

std::vector<Cut> ofKind(const std::vector<Cut>& cuts, CutKind kind) {
    std::vector<Cut> out;
    for (const Cut& c : cuts)
        if (c.kind == kind) out.push_back(c);
    return out;
}

bool any(const std::vector<Cut>& cuts, CutKind kind) {
    return std::any_of(cuts.begin(), cuts.end(), [&](const Cut& c) { return c.kind == kind; });
}

}  // namespace

QVariantList EditorModel::cutList() const {
    QVariantList out;
    // Cuts are stored in source seconds. The timeline is built once for the loop and turns each
    // cut's start into the output second where it falls.
    const auto timeline = project_.timeline();
    for (const Cut& c : project_.cuts)
        out.push_back(QVariantMap{{"text", QString::fromStdString(Cuts::label(c))}, {"at", timeline.toOutput(c.start)}});
    return out;
}

// There is no flag for the switch: its state is read from the cuts themselves, so undo and keepCut
// change it too.
bool EditorModel::removePauses() const { return any(project_.cuts, CutKind::pause); }
bool EditorModel::removeFillers() const { return any(project_.cuts, CutKind::filler); }

void EditorModel::setPauseLength(double seconds) {
    // Refuses NaN, infinities, zero and negatives. A new length touches no existing cut; the next
    // search reads it.
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds == pauseLength_) return;
    pauseLength_ = seconds;
    emit pauseLengthChanged();
}

void EditorModel::setCuts(const std::vector<Cut>& pauses, bool fillers, const std::string& name) {
    // The list is put together afresh from the given pauses and, if wanted, the project's fillers,
    // so a caller must pass in whatever it wants to keep.
    const auto cuts = Cuts::assemble(pauses, fillers ? project_.fillers : std::vector<Word>{}, shownWords(project_),
                                     project_.trimStart, project_.trimEnd);
    // Checked before the edit, so a refused list leaves the project and its history as they were.
    if (auto problem = Cuts::problem(cuts, project_.trimStart, project_.trimEnd)) {
        setErrorText(*problem);
        return;
    }
    if (cuts != project_.cuts) editProject([&](Project& p) { p.cuts = cuts; }, {name, {}});
}

void EditorModel::setRemovePauses(bool on) {
    if (!on) {
        // Passing the present filler state keeps those cuts while the pauses go.
        if (removePauses()) setCuts({}, removeFillers(), "Keep Pauses");
        return;
    }
    // A status text marks work under way, so a second request is ignored until it clears.
    if (status_) return;
    setStatus("Finding pauses…", std::nullopt);
    setErrorText(std::nullopt);
    jobs_->speech.begin("Finding pauses");
    std::vector<Word> heard = shownWords(project_);
    // The finder is told of the filler words as well as the words shown in the captions.
    heard.insert(heard.end(), project_.fillers.begin(), project_.fillers.end());
    jobs_->background.start(jobs_->speech, [video = videoFile(), heard = std::move(heard), start = project_.trimStart,
                                            end = project_.trimEnd,
                                            settings = PauseFinder::Settings{.longerThan = pauseLength_}](
                                               const auto& context) {
        std::vector<Cut> found;
        // An exception must not leave the worker, so it travels to the main thread as a pointer.
        std::exception_ptr failure;
        try {
            found = PauseFinder::find(PauseFinder::levels(video, start, end, context.stop()), heard, start, end,
                                      settings);
        } catch (const CaptionError& e) {
            failure = e.kind() == CaptionError::Kind::noAudio
                          ? std::make_exception_ptr(std::runtime_error(
                                "This video has no sound, so it has no pauses to remove."))
                          : std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        context.post([failure, found = std::move(found), start, end](EditorModel& m) {
            const bool stopped = m.jobs_->speech.stopRequested();
            // Found for the trim of then: a trim changed meanwhile asks again.
            const bool current = m.project_.trimStart == start && m.project_.trimEnd == end;
            // A search begun for a trim of 0 to 60 is dropped without a message if the trim is 5
            // to 60 by now.
            if (!failure && !stopped && current) m.setCuts(found, m.removeFillers(), "Remove Pauses");
            else if (failure && !isCancellation(failure) && !stopped) m.setErrorText(failureMessage(failure));
            // Runs for every outcome handled here, or the status would block later requests.
            m.setStatus(std::nullopt, std::nullopt);
            m.jobs_->speech.end();
        });
    });
}

void EditorModel::setRemoveFillers(bool on) {
    if (on == removeFillers()) return;
    // Pauses already found are passed back in, so no new search is needed.
    setCuts(ofKind(project_.cuts, CutKind::pause), on, on ? "Remove Filler Words" : "Keep Filler Words");
}

void EditorModel::keepCut(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= project_.cuts.size()) return;
    // Read before the erase, after which the index names another cut or none.
    const bool pause = project_.cuts[static_cast<std::size_t>(index)].kind == CutKind::pause;
    editProject([&](Project& p) { p.cuts.erase(p.cuts.begin() + index); },
                {pause ? "Keep Pause" : "Keep Word", {}});
}

}  // namespace orvana
