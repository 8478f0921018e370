// The format part's cuts: pauses found on a worker from the sound and the
// captions' words, filler words, and single cuts taken back.
#include "editor/format_part.h"
#include "editor/core_text.h"

#include "editor/editor_model.h"
#include "model/error.h"
#include "speech/pauses.h"

#include <cmath>

#include <QVariantMap>

namespace orvana {

namespace {

// Joins the words of the lines in line order. Filler words are held apart in `fillers`, so a
// caller that needs them too has to add them.
std::vector<Word> shownWords(const Project& p) {
    std::vector<Word> words;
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

// Rows keep the order of the project's cuts, so a row's index is the one keepCut() takes. `at` is
// the cut's start converted to output time.
QVariantList FormatPart::cutList() const {
    QVariantList out;
    const auto timeline = editor_.project().timeline();
    for (const Cut& c : editor_.project().cuts)
        out.push_back(QVariantMap{{"text", shownText(Cuts::label(c))}, {"at", timeline.toOutput(c.start)}});
    return out;
}

int FormatPart::fillerCount() const { return static_cast<int>(editor_.project().fillers.size()); }
double FormatPart::outputLength() const { return editor_.project().timeline().length(); }
bool FormatPart::outputEmpty() const {
    const Project& p = editor_.project();
    // True only when the trim spans some time and the cuts leave nothing of it; an empty trim
    // gives false.
    return p.trimEnd > p.trimStart && p.timeline().pieces.empty();
}

// Neither switch is stored: each is on while a cut of its kind exists. Keeping the last pause with
// keepCut(), or undoing the step, turns it off by itself.
bool FormatPart::removePauses() const { return any(editor_.project().cuts, CutKind::pause); }
bool FormatPart::removeFillers() const { return any(editor_.project().cuts, CutKind::filler); }

void FormatPart::setPauseLength(double seconds) {
    // Turns away NaN, infinity, zero and negative lengths. A new length leaves the present cuts
    // alone and counts from the next pause search.
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds == pauseLength_) return;
    pauseLength_ = seconds;
    emit pauseLengthChanged();
}

// Replaces the whole cut list. The caller passes the pauses to keep, while filler cuts are made
// anew from the project's full filler list, not from the filler cuts present now.
void FormatPart::setCuts(const std::vector<Cut>& pauses, bool fillers, const std::string& name) {
    const Project& now = editor_.project();
    const auto cuts = Cuts::assemble(pauses, fillers ? now.fillers : std::vector<Word>{}, shownWords(now), now.trimStart,
                                     now.trimEnd);
    if (auto problem = Cuts::problem(cuts, now.trimStart, now.trimEnd)) {
        editor_.setErrorText(*problem);
        return;
    }
    // An unchanged list adds no undo step and schedules no save.
    if (cuts != now.cuts) editor_.editProject([&](Project& p) { p.cuts = cuts; }, {name, {}});
}

void FormatPart::setRemovePauses(bool on) {
    if (!on) {
        if (removePauses()) setCuts({}, removeFillers(), "Keep Pauses");
        return;
    }
    // A set status doubles as the busy mark: it is set below before the worker starts, so a second
    // call returns here.
    if (editor_.status()) return;
    editor_.setStatus("Finding pauses…", std::nullopt);
    editor_.setErrorText(std::nullopt);
    editor_.speechJob().begin("Finding pauses");
    std::vector<Word> heard = shownWords(editor_.project());
    heard.insert(heard.end(), editor_.project().fillers.begin(), editor_.project().fillers.end());
    // The worker gets copies of all it needs, since the editor's fields belong to the main thread.
    background_.start(editor_.speechJob(), [video = editor_.videoFile(), heard = std::move(heard), start = editor_.project().trimStart,
                                            end = editor_.project().trimEnd,
                                            settings = PauseFinder::Settings{.longerThan = pauseLength_}](
                                               const auto& context) {
        std::vector<Cut> found;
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
        // If the trim was 0 to 60 at the start and is 5 to 60 now, the result is dropped without
        // an error. removeFillers() is read on arrival, so a filler switch changed during the
        // search is respected.
        context.post([failure, found = std::move(found), start, end](FormatPart& m) {
            const bool stopped = m.editor_.speechJob().stopRequested();
            // Found for the trim of then: a trim changed meanwhile asks again.
            const bool current = m.editor_.project().trimStart == start && m.editor_.project().trimEnd == end;
            if (!failure && !stopped && current) m.setCuts(found, m.removeFillers(), "Remove Pauses");
            else if (failure && !isCancellation(failure) && !stopped) m.editor_.setErrorText(failureMessage(failure));
            // Runs after success, failure and stop alike; a status left set would block the next
            // search.
            m.editor_.setStatus(std::nullopt, std::nullopt);
            m.editor_.speechJob().end();
        });
    });
}

void FormatPart::setRemoveFillers(bool on) {
    if (on == removeFillers()) return;
    // Passes on the present pause cuts, so no new search is needed and pauses kept singly stay
    // kept.
    setCuts(ofKind(editor_.project().cuts, CutKind::pause), on, on ? "Remove Filler Words" : "Keep Filler Words");
}

// An index out of range is ignored. Later cuts move down by one: after keepCut(1), the cut at 2 is
// at 1.
void FormatPart::keepCut(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= editor_.project().cuts.size()) return;
    const bool pause = editor_.project().cuts[static_cast<std::size_t>(index)].kind == CutKind::pause;
    editor_.editProject([&](Project& p) { p.cuts.erase(p.cuts.begin() + index); },
                {pause ? "Keep Pause" : "Keep Word", {}});
}

}  // namespace orvana
