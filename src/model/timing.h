// Moving caption times by hand, as the timeline's drags and keys do: a
// line's start (its first word's start), its end (its last word's end), the
// moment between two of its words, or the whole line. A line never moves
// past its neighbours: it stays between the end of the line before it and
// the start of the line after it, and inside the video, so the lines keep
// their order and never overlap. A word keeps at least `shortestWord`.
//
// Snapping finds, near a moment, the moments worth landing on exactly: the
// words' boundaries, the quiet stretches' edges, shot changes, the trim.
// All functions are pure.
#pragma once

#include "model/caption.h"
#include "model/cuts.h"
#include "model/uuid.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvana {

struct Project;

namespace LineTiming {

// Seconds a word keeps at least when one of its ends is moved.
inline constexpr double shortestWord = 0.04;

// Where line `line` of `lines` (time order) may lie: from the end of the
// line before it (0 for the first) to the start of the line after it
// (`limit`, the video's length, for the last).
struct Room {
    double from = 0;
    double to = 0;
};
[[nodiscard]] Room room(const std::vector<CaptionLine>& lines, std::size_t line, double limit);

// Each returns the lines with line `line` changed, or as they were when
// `line` names no line with words or the wanted time is not finite. The
// wanted time is held to what the line's room and its words allow.
//
// The line's first word starts at `t`.
[[nodiscard]] std::vector<CaptionLine> moveStart(std::vector<CaptionLine> lines, std::size_t line, double t,
                                                 double limit);
// The line's last word ends at `t`.
[[nodiscard]] std::vector<CaptionLine> moveEnd(std::vector<CaptionLine> lines, std::size_t line, double t,
                                               double limit);
// The boundary before word `word` (1 or more) moves to `t`: that word
// starts at `t`, and the word before it ends where it did plus the same
// distance, so a gap between them moves whole and touching words stay so.
[[nodiscard]] std::vector<CaptionLine> moveBoundary(std::vector<CaptionLine> lines, std::size_t line,
                                                    std::size_t word, double t, double limit);
// The whole line moves so that it starts at `start`, its words as they were
// to each other.
[[nodiscard]] std::vector<CaptionLine> moveLine(std::vector<CaptionLine> lines, std::size_t line, double start,
                                                double limit);

}  // namespace LineTiming

namespace Snapping {

// The moments a dragged time lands on, sorted, in source seconds: every
// word's start and end (the fillers' too) but those of the line `except`,
// the edges of the cuts and of `silences`, the shot changes of the camera
// path, and the trim's ends unless `trim` is false (a trim dragged).
[[nodiscard]] std::vector<double> targets(const Project& project, const std::vector<Cut>& silences,
                                          const std::optional<Uuid>& except, bool trim = true);

// The target of `sorted` nearest `t` when it is `within` seconds of it.
[[nodiscard]] std::optional<double> nearest(const std::vector<double>& sorted, double t, double within);

}  // namespace Snapping

}  // namespace orvana
