// Times moved by hand on the timeline: a line's ends, the boundary between
// two of its words, the whole line (the captions part), and the trim's ends
// (the format part). A drag is one step when it ends; a key held down makes
// steps that merge.
#include "editor/captions_part.h"
#include "editor/editor_model.h"
#include "editor/format_part.h"
#include "model/timing.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace orvana {

// The way all the caption time commands below take. The edit gets a copy of all lines, the index
// of the line and the project's duration as its limit, and returns the new lines. Without a merge
// key the result goes to drag() as a step of a drag that endTimeDrag() ends; with one it is an
// edit of the project by itself. An unknown line, or a result equal to the present lines, changes
// nothing.
void CaptionsPart::moveTimes(const QString& lineID,
                             const std::function<std::vector<CaptionLine>(std::vector<CaptionLine>, std::size_t, double)>& edit,
                             const char* action, const std::optional<std::string>& mergeKey) {
    const auto line = lineIndex(lineID);
    if (!line) return;
    const Project& now = editor_.project();
    auto lines = edit(now.lines, static_cast<std::size_t>(*line), now.duration);
    if (lines == now.lines) return;
    if (!mergeKey) {
        Project p = now;
        p.lines = std::move(lines);
        editor_.drag(std::move(p), {action, {}});
        return;
    }
    // The line's id is part of the key, so nudges of two different lines never share one.
    editor_.editProject([&](Project& p) { p.lines = std::move(lines); }, {action, *mergeKey + lineID.toStdString()});
}

void CaptionsPart::dragLineStart(const QString& lineID, double seconds) {
    moveTimes(lineID, [seconds](auto lines, std::size_t line, double limit) {
        return LineTiming::moveStart(std::move(lines), line, seconds, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption Start"), std::nullopt);
}

void CaptionsPart::dragLineEnd(const QString& lineID, double seconds) {
    moveTimes(lineID, [seconds](auto lines, std::size_t line, double limit) {
        return LineTiming::moveEnd(std::move(lines), line, seconds, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption End"), std::nullopt);
}

void CaptionsPart::dragWordStart(const QString& lineID, const QString& wordID, double seconds) {
    const auto line = lineIndex(lineID);
    if (!line) return;
    const auto word = wordIndex(*line, wordID);
    // A boundary lies between two words of the line, so word 0, which has none before it, is
    // refused.
    if (!word || *word == 0) return;
    moveTimes(lineID, [seconds, w = static_cast<std::size_t>(*word)](auto lines, std::size_t l, double limit) {
        return LineTiming::moveBoundary(std::move(lines), l, w, seconds, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Word Boundary"), std::nullopt);
}

void CaptionsPart::dragLine(const QString& lineID, double start) {
    moveTimes(lineID, [start](auto lines, std::size_t line, double limit) {
        return LineTiming::moveLine(std::move(lines), line, start, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption"), std::nullopt);
}

void CaptionsPart::endTimeDrag() { editor_.endDrag(); }

void CaptionsPart::nudgeLineStart(const QString& lineID, double seconds) {
    moveTimes(lineID, [seconds](auto lines, std::size_t line, double limit) {
        // Here seconds is an offset, not a time as in the drags: a start at 2.0 nudged by -0.1
        // asks for 1.9. It is worked out on its own line because the lines are moved away in the
        // call that follows.
        const double t = lines[line].start() + seconds;
        return LineTiming::moveStart(std::move(lines), line, t, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption Start"), "nudgeStart:");
}

void CaptionsPart::nudgeLineEnd(const QString& lineID, double seconds) {
    moveTimes(lineID, [seconds](auto lines, std::size_t line, double limit) {
        // Added to the end the line has now, so each repeat of a held key goes on from the last
        // result.
        const double t = lines[line].end() + seconds;
        return LineTiming::moveEnd(std::move(lines), line, t, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption End"), "nudgeEnd:");
}

void CaptionsPart::nudgeLine(const QString& lineID, double seconds) {
    moveTimes(lineID, [seconds](auto lines, std::size_t line, double limit) {
        // moveLine() takes the start wanted for the whole line, so the offset is added to the
        // start alone.
        const double t = lines[line].start() + seconds;
        return LineTiming::moveLine(std::move(lines), line, t, limit);
    }, QT_TRANSLATE_NOOP("EditorModel", "Move Caption"), "nudgeLine:");
}

// --- the trim ---------------------------------------------------------------------

void FormatPart::dragTrim(const std::function<void(Project&)>& edit) {
    const Project& now = editor_.project();
    // The cuts as they were at the first step of the drag. Every step fits these to the trim, not
    // the cuts the step before left, so what a cut loses on the way in is not lost when the trim
    // is drawn back out.
    if (!trimDragCuts_) trimDragCuts_ = now.cuts;
    Project p = now;
    edit(p);
    // Comes before the cuts are normalised, because they are fitted to the trim as it is after
    // clamping.
    p.clampTrim();
    p.cuts = Cuts::normalised(*trimDragCuts_, p.trimStart, p.trimEnd);
    if (p == now) return;
    editor_.drag(std::move(p), {"Trim", {}});
}

void FormatPart::dragTrimStart(double seconds) {
    // NaN would get through std::min, since every comparison with it is false.
    if (!std::isfinite(seconds)) return;
    // Leaves at least 0.1 seconds before the end: with trimEnd at 5.0, asking for 6.0 gives 4.9.
    dragTrim([seconds](Project& p) { p.trimStart = std::min(seconds, p.trimEnd - 0.1); });
}

void FormatPart::dragTrimEnd(double seconds) {
    if (!std::isfinite(seconds)) return;
    // The mirror of dragTrimStart(): with trimStart at 2.0, asking for 1.0 gives 2.1.
    dragTrim([seconds](Project& p) { p.trimEnd = std::max(seconds, p.trimStart + 0.1); });
}

void FormatPart::endTrimDrag() {
    // If these stayed, the next trim drag would begin from this one's cuts and take back any edit
    // of the cuts made in between.
    trimDragCuts_.reset();
    editor_.endDrag();
}

}  // namespace orvana
