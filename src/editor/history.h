// The undo history of an open editor: the project values the user's actions
// went through. A step is one user action: its change from the value before
// to the value after. Undo gives the value before the latest step, redo the
// value after the next one; a new step after an undo drops the steps that
// could have been redone.
//
// Steps are kept small: a step holds only the project fields its action
// changed and, of the caption lines, only the stretch between the lines both
// values share at the start and at the end, and only the side of it that is
// not in the project now (the current value holds the other side; undo and
// redo swap them). Editing one line of 600 keeps one line, not 600. Fields a
// step did not change are left as they are on undo and redo, so a change
// that is not a step (the language chosen on load) survives them. Of the
// camera path only the user's part goes back and forth (the switch, the
// placements by hand); its shots are found in the video, not made by steps,
// so the ones found last stay.
//
// Besides the number of steps, the history keeps to a byte budget
// (defaultBudget, 64 MB): after a step is recorded, undone or redone, the
// oldest steps go while the steps hold more than it, the step just made or
// taken back always kept. An hour's
// 1 700 lines changed as a whole (Move All Captions, words per line) are
// some 0.6 MB a step, so a hundred such steps fit beside two hundred edits
// of a line or a shot placed by hand (kilobytes each, the camera path's
// 36 000 points never among them); whatever the project holds, the history
// cannot grow past it.
//
// Changes of one kind that follow each other within `mergeWindow` seconds
// (a slider drag, typing a name) merge into one step; so does a burst of
// them, however long, as long as no pause reaches the window.
//
// A plain value type without threads: the editor model owns one and uses it
// on the main thread.
#pragma once

#include "model/project.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvana {

class EditHistory {
public:
    // What made a change: its name for the menu ("Delete Caption") and a key
    // shared by changes that merge (empty: never merges).
    struct Action {
        std::string name;
        std::string mergeKey;
    };

    static constexpr std::size_t defaultBudget = std::size_t{64} << 20;

    explicit EditHistory(std::size_t capacity = 300, double mergeWindow = 1.0, std::size_t budget = defaultBudget)
        : capacity_(capacity), mergeWindow_(mergeWindow), budget_(budget) {}

    // Records the change from `before` to `after` made by `action` at `now`
    // (seconds on a steady clock). Equal values record nothing.
    void record(const Project& before, const Project& after, const Action& action, double now);

    // The value before the latest step, given the current value; none when
    // there is nothing to undo.
    [[nodiscard]] std::optional<Project> undo(const Project& current);
    // The value after the next step; none when there is nothing to redo.
    [[nodiscard]] std::optional<Project> redo(const Project& current);

    [[nodiscard]] bool canUndo() const { return cursor_ > 0; }
    [[nodiscard]] bool canRedo() const { return cursor_ < steps_.size(); }
    // The names of the step undo and redo would take back or do again.
    [[nodiscard]] std::string undoName() const;
    [[nodiscard]] std::string redoName() const;
    [[nodiscard]] std::size_t size() const { return steps_.size(); }
    // Bytes the steps hold, counted from their contents, every field's.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t budget() const { return budget_; }

private:
    // Of the camera path, what the user chose: the switch and the shots
    // placed by hand (their starts and placements).
    struct CameraChoice {
        bool follow = false;
        std::vector<std::pair<double, double>> placed;
        friend bool operator==(const CameraChoice&, const CameraChoice&) = default;
    };
    struct Step {
        std::string name, key;
        double time = 0;
        // The fields kept whole that the step changed, as they were before
        // and after; the fields it did not change hold the same value on
        // both sides, so undo and redo leave them alone.
        Project before, after;
        CameraChoice cameraBefore, cameraAfter;
        std::size_t prefix = 0;  // lines both values share at the start
        // The changed stretch of lines: `count` lines in the project now,
        // `away` the lines they replace (the other side).
        std::size_t count = 0;
        std::vector<CaptionLine> away;
        std::size_t bytes = 0;  // what all of the above holds (stepBytes), kept current
    };
    [[nodiscard]] static std::size_t stepBytes(const Step& step);
    [[nodiscard]] static CameraChoice cameraChoice(const CameraPath& path);
    // A done step from `before` to `after`.
    [[nodiscard]] static Step diff(const Project& before, const Project& after);
    // Undoes (forward false) or redoes the step on the current value, which
    // holds the step's other side; the step then keeps what was swapped out.
    [[nodiscard]] static Project apply(const Project& current, Step& step, bool forward);
    // apply() on the step at `index`, its bytes kept in the total.
    [[nodiscard]] Project swap(const Project& current, std::size_t index, bool forward);

    std::deque<Step> steps_;
    std::size_t cursor_ = 0;  // steps before the cursor are done, those after it undone
    bool mergeable_ = false;  // the step before the cursor may take the next change
    std::size_t capacity_;
    double mergeWindow_;
    std::size_t budget_;
    std::size_t bytes_ = 0;  // the sum of the steps' bytes
};

}  // namespace orvana
