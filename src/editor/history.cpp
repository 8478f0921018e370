/*
 * Reduces each change to a step by comparing two project values, and plays steps back and forth on
 * the current value. record() stores what diff() finds; undo and redo move the cursor over the
 * steps and hand one to apply(), which swaps the changed lines between project and step. A step is
 * therefore altered by being applied, and the next call must get the value the last one returned,
 * or the lines and the steps no longer match.
 */
#include "editor/history.h"

#include "model/project_fields.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace orvana {

namespace {

using ProjectFields::Undo;

// Calls f(field) for the fields a step keeps whole.
template <class F>
void eachWholeField(F&& f) {
    ProjectFields::forEach([&](const auto& field) {
        if (field.undo == Undo::whole) f(field);
    });
}

// Bytes a value holds beyond its own size.
std::size_t heapBytes(const std::string& s) { return s.capacity(); }
std::size_t heapBytes(const Word& w) { return heapBytes(w.text); }
// Declared ahead of the vector template, which sees only the overloads above it: argument lookup
// does not search an unnamed namespace. Without this, a list of lines would fall to the generic
// overload and stop at its assertion.
std::size_t heapBytes(const CaptionLine& l);
std::size_t heapBytes(const CaptionStyle& s) { return heapBytes(s.font); }
std::size_t heapBytes(const CameraShot& s) { return s.centres.capacity() * sizeof(double); }
std::size_t heapBytes(const CameraPath& p);
std::size_t heapBytes(const Speaker& s) { return heapBytes(s.name); }
template <class T>
std::size_t heapBytes(const T&) {
    // A new field type that owns memory breaks the build here instead of being counted as nothing;
    // it needs an overload of its own above.
    static_assert(std::is_trivially_copyable_v<T>, "a value that holds more than its own size");
    return 0;
}
template <class T>
std::size_t heapBytes(const std::vector<T>& list) {
    std::size_t n = list.capacity() * sizeof(T);
    for (const T& e : list) n += heapBytes(e);
    return n;
}
std::size_t heapBytes(const CaptionLine& l) { return heapBytes(l.words); }
std::size_t heapBytes(const CameraPath& p) { return heapBytes(p.shots); }

}  // namespace

// Placements are keyed by the shot's start, not its index, so they can be matched again after the
// list of shots has changed.
EditHistory::CameraChoice EditHistory::cameraChoice(const CameraPath& path) {
    CameraChoice c{path.follow, {}};
    for (const CameraShot& s : path.shots)
        if (s.manual) c.placed.emplace_back(s.start, *s.manual);
    return c;
}

EditHistory::Step EditHistory::diff(const Project& before, const Project& after) {
    Step s;
    s.after = s.before;  // the same defaults on both sides
    eachWholeField([&](const auto& field) {
        constexpr auto member = std::remove_cvref_t<decltype(field)>::member;
        // A field left at the shared default compares equal in apply() too, which is how it knows
        // to skip it.
        if (before.*member == after.*member) return;
        s.before.*member = before.*member;
        s.after.*member = after.*member;
    });
    // Of the camera path, the user's part goes back and forth: the switch
    // and the placements by hand. The shots themselves are found in the
    // video, not by a step, and may have been found after the step was
    // made: undo and redo keep the ones there now.
    s.cameraBefore = cameraChoice(before.camera);
    s.cameraAfter = cameraChoice(after.camera);
    // Equal choices are emptied, so a step that did not touch the camera carries no list of
    // placements.
    if (s.cameraBefore == s.cameraAfter) s.cameraBefore = s.cameraAfter = {};
    const auto& a = before.lines;
    const auto& b = after.lines;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    // The suffix stops where the prefix ended, so no line is counted twice. From [A, A] to [A] the
    // prefix is 1 and the suffix 0; with a suffix of 1 as well, the unsigned count below would
    // wrap around.
    std::size_t suffix = 0;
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
    // The comparison is between the step's two sides, not with the current value: a field changed
    // outside the history keeps its current value unless this step changed it as well.
    const Project& from = forward ? step.before : step.after;
    const Project& to = forward ? step.after : step.before;
    eachWholeField([&](const auto& field) {
        constexpr auto member = std::remove_cvref_t<decltype(field)>::member;
        if (!(from.*member == to.*member)) out.*member = to.*member;
    });
    const CameraChoice& cameraFrom = forward ? step.cameraBefore : step.cameraAfter;
    const CameraChoice& cameraTo = forward ? step.cameraAfter : step.cameraBefore;
    if (cameraFrom.follow != cameraTo.follow) out.camera.follow = cameraTo.follow;
    // Starts are compared exactly. A shot whose start is on neither side gives none twice and is
    // left alone, so placements do not carry over to shots found anew with other starts.
    auto placement = [](const CameraChoice& c, double start) -> std::optional<double> {
        for (const auto& [at, where] : c.placed)
            if (at == start) return where;
        return std::nullopt;
    };
    if (cameraFrom.placed != cameraTo.placed)
        for (CameraShot& s : out.camera.shots)
            if (auto was = placement(cameraFrom, s.start), wanted = placement(cameraTo, s.start); was != wanted)
                s.manual = wanted;
    auto& lines = out.lines;
    // Held to the list's size, so a list shorter than the step expects is never indexed past its
    // end.
    const auto start = static_cast<std::ptrdiff_t>(std::min(step.prefix, lines.size()));
    const auto end = static_cast<std::ptrdiff_t>(std::min(step.prefix + step.count, lines.size()));
    std::vector<CaptionLine> here(std::make_move_iterator(lines.begin() + start),
                                  std::make_move_iterator(lines.begin() + end));
    lines.erase(lines.begin() + start, lines.begin() + end);
    // Set before `away` is replaced, since it must be the length of the stretch going in. Undoing
    // a deleted line goes from count 0 with one line away to count 1 with none away, which is just
    // what redo needs to remove it again.
    step.count = step.away.size();
    lines.insert(lines.begin() + start, std::make_move_iterator(step.away.begin()),
                 std::make_move_iterator(step.away.end()));
    step.away = std::move(here);
    return out;
}

void EditHistory::record(const Project& before, const Project& after, const Action& action, double now) {
    if (before == after) return;
    // A new change also drops the undone steps when it then merges into the step before the
    // cursor.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(cursor_), steps_.end());
    Project start = before;
    if (mergeable_ && !steps_.empty() && !action.mergeKey.empty() && steps_.back().key == action.mergeKey &&
        now - steps_.back().time <= mergeWindow_) {
        // One step from the value before the burst to now.
        start = apply(before, steps_.back(), false);
        steps_.pop_back();
        if (start == after) {  // the burst came back to where it began
            cursor_ = steps_.size();
            // The step now at the end is from before the burst; the next change must not merge
            // into it, even with the same key.
            mergeable_ = false;
            return;
        }
    }
    Step s = diff(start, after);
    s.name = action.name;
    s.key = action.mergeKey;
    // The time of the latest change, not of the first: with a window of 1 s, changes at 0, 0.8 and
    // 1.6 s become one step.
    s.time = now;
    steps_.push_back(std::move(s));
    if (steps_.size() > capacity_) steps_.pop_front();
    cursor_ = steps_.size();
    mergeable_ = true;
}

std::optional<Project> EditHistory::undo(const Project& current) {
    if (!canUndo()) return std::nullopt;
    // Otherwise the next change with the same key could merge into an older step, and one undo
    // would take back both.
    mergeable_ = false;
    return apply(current, steps_[--cursor_], false);
}

std::optional<Project> EditHistory::redo(const Project& current) {
    if (!canRedo()) return std::nullopt;
    mergeable_ = false;
    // The cursor stands on the first undone step; it is applied and then counted as done.
    return apply(current, steps_[cursor_++], true);
}

std::string EditHistory::undoName() const { return canUndo() ? steps_[cursor_ - 1].name : std::string(); }

std::string EditHistory::redoName() const { return canRedo() ? steps_[cursor_].name : std::string(); }

// Counted afresh over all steps on each call. Capacities are used rather than sizes, since spare
// room takes memory too.
std::size_t EditHistory::bytes() const {
    std::size_t n = 0;
    for (const Step& s : steps_) {
        n += sizeof(Step) + heapBytes(s.name) + heapBytes(s.key) + heapBytes(s.away);
        for (const Project* p : {&s.before, &s.after})
            eachWholeField([&](const auto& field) { n += heapBytes(p->*field.member); });
        for (const CameraChoice* c : {&s.cameraBefore, &s.cameraAfter}) n += c->placed.capacity() * sizeof(c->placed[0]);
    }
    return n;
}

}  // namespace orvana
