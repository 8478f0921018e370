/*
 * Keeps undo and redo as a list of steps with a cursor: those before it can be undone, those from
 * it on redone. record() turns two project values into a step through diff(), and undo() and
 * redo() hand one step to apply(), which returns a changed copy of the current project. A step
 * stores both values of the head fields but only one side of the changed lines, which apply()
 * swaps with the project's. So each step must be applied backward and forward in turn.
 */
#include "editor/history.h"

#include <algorithm>
#include <tuple>

namespace orvana {

namespace {

// Every field of a project but its lines and its camera path (below). A
// field missing here would be left alone by undo and redo.
constexpr auto headFields =
    std::make_tuple(&Project::id, &Project::name, &Project::created, &Project::updated, &Project::videoFile,
                    &Project::duration, &Project::trimStart, &Project::trimEnd, &Project::languageID,
                    &Project::maxWords, &Project::maxChars, &Project::style, &Project::aspect, &Project::fill, &Project::quality,
                    &Project::codec, &Project::vocabulary, &Project::cuts, &Project::fillers,
                    &Project::known, &Project::madeWithVoice);

// Of the camera path, the user's part goes back and forth: the switch and
// the placements by hand (a shot's `manual`, matched by the shot's start).
// The shots themselves are found in the video, not by a step, and may have
// been found after the step was made: undo and redo keep the ones there now.
void applyCamera(CameraPath& out, const CameraPath& from, const CameraPath& to) {
    if (from.follow != to.follow) out.follow = to.follow;
    if (from.shots == to.shots) return;
    auto placement = [](const CameraPath& path, double start) -> std::optional<double> {
        const CameraShot* s = Camera::shotAt(path, start);
        // The start must match exactly, so a shot found at another time since the step does not
        // take this placement.
        return s && s->start == start ? s->manual : std::nullopt;
    };
    // A shot known to neither side gives nothing twice and keeps its placement.
    for (CameraShot& s : out.shots)
        if (auto was = placement(from, s.start), wanted = placement(to, s.start); was != wanted) s.manual = wanted;
}

template <class F>
void eachHeadField(F&& f) {
    std::apply([&](auto... field) { (f(field), ...); }, headFields);
}

Project withoutLines(const Project& p) {
    Project head;
    eachHeadField([&](auto field) { head.*field = p.*field; });
    head.camera = p.camera;
    return head;
}

std::size_t lineBytes(const CaptionLine& l) {
    std::size_t n = sizeof(CaptionLine) + l.words.capacity() * sizeof(Word);
    for (const Word& w : l.words) n += w.text.capacity();
    return n;
}

}  // namespace

// Lines shared at both ends are left out. From A B C to A X Y C, prefix is 1, count is 2 and away
// holds B.
EditHistory::Step EditHistory::diff(const Project& before, const Project& after) {
    Step s;
    s.before = withoutLines(before);
    s.after = withoutLines(after);
    const auto& a = before.lines;
    const auto& b = after.lines;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    // The suffix stops where the prefix ended, so no repeated line counts twice. From A A to A A
    // A, prefix is 2, suffix 0 and count 1; an unbounded suffix would make count wrap below zero.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    s.prefix = prefix;
    s.count = b.size() - prefix - suffix;
    s.away.assign(a.begin() + static_cast<std::ptrdiff_t>(prefix), a.end() - static_cast<std::ptrdiff_t>(suffix));
    return s;
}

Project EditHistory::apply(const Project& current, Step& step, bool forward) {
    Project out = current;
    const Project& from = forward ? step.before : step.after;
    const Project& to = forward ? step.after : step.before;
    eachHeadField([&](auto field) {
        // Only fields the step changed are written, so a value set since by other means survives.
        if (!(from.*field == to.*field)) out.*field = to.*field;
    });
    applyCamera(out.camera, from.camera, to.camera);
    auto& lines = out.lines;
    // Both ends are clamped to the lines there are, so a shorter project cannot put the iterators
    // out of range.
    const auto start = static_cast<std::ptrdiff_t>(std::min(step.prefix, lines.size()));
    const auto end = static_cast<std::ptrdiff_t>(std::min(step.prefix + step.count, lines.size()));
    std::vector<CaptionLine> here(std::make_move_iterator(lines.begin() + start),
                                  std::make_move_iterator(lines.begin() + end));
    lines.erase(lines.begin() + start, lines.begin() + end);
    // Count must become the number of lines going in, before away takes those coming out: the
    // opposite call removes that many. Undoing A X Y C to A B C leaves count 1 and away X Y.
    step.count = step.away.size();
    lines.insert(lines.begin() + start, std::make_move_iterator(step.away.begin()),
                 std::make_move_iterator(step.away.end()));
    step.away = std::move(here);
    return out;
}

void EditHistory::record(const Project& before, const Project& after, const Action& action, double now) {
    if (before == after) return;
    // With five steps and the cursor at 3, the last two go: a new edit ends what could be redone.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(cursor_), steps_.end());
    Project start = before;
    // An undo or redo clears mergeable_, so the next edit starts its own step even with the same
    // key and within the window.
    if (mergeable_ && !steps_.empty() && !action.mergeKey.empty() && steps_.back().key == action.mergeKey &&
        now - steps_.back().time <= mergeWindow_) {
        // One step from the value before the burst to now.
        start = apply(before, steps_.back(), false);
        steps_.pop_back();
        if (start == after) {  // the burst came back to where it began
            cursor_ = steps_.size();
            mergeable_ = false;
            return;
        }
    }
    Step s = diff(start, after);
    s.name = action.name;
    s.key = action.mergeKey;
    s.time = now;
    steps_.push_back(std::move(s));
    // The oldest step goes first, and the cursor is set afterwards from the size that remains.
    if (steps_.size() > capacity_) steps_.pop_front();
    cursor_ = steps_.size();
    mergeable_ = true;
}

std::optional<Project> EditHistory::undo(const Project& current) {
    if (!canUndo()) return std::nullopt;
    mergeable_ = false;
    return apply(current, steps_[--cursor_], false);
}

std::optional<Project> EditHistory::redo(const Project& current) {
    if (!canRedo()) return std::nullopt;
    mergeable_ = false;
    return apply(current, steps_[cursor_++], true);
}

std::string EditHistory::undoName() const { return canUndo() ? steps_[cursor_ - 1].name : std::string(); }

std::string EditHistory::redoName() const { return canRedo() ? steps_[cursor_].name : std::string(); }

std::size_t EditHistory::bytes() const {
    std::size_t n = 0;
    for (const Step& s : steps_) {
        n += sizeof(Step) + s.name.capacity() + s.key.capacity();
        for (const Project* p : {&s.before, &s.after})
            n += p->name.capacity() + p->videoFile.capacity() + p->languageID.capacity() + p->style.font.capacity() +
                 p->known.capacity() * sizeof(Uuid);
        n += s.away.capacity() * sizeof(CaptionLine);
        // The line's own size is already in the capacity counted above, so it is taken off here.
        for (const CaptionLine& l : s.away) n += lineBytes(l) - sizeof(CaptionLine);
    }
    return n;
}

}  // namespace orvana
