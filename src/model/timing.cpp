/*
 * Edits caption times on a copy of the lines and finds moments to snap to. A move checks its
 * arguments, works out the range its words and neighbours leave, clamps the wanted time into it
 * and returns the copy, unchanged when the range is empty. For snapping, targets() gathers moments
 * into one sorted list without repeats, and nearest() relies on that order for its binary search.
 */
#include "model/timing.h"

#include "model/project.h"

#include <algorithm>
#include <cmath>

namespace orvana {

namespace LineTiming {

namespace {

// Has to pass before a move calls front() or back(), which are undefined on a line without words.
bool usable(const std::vector<CaptionLine>& lines, std::size_t line, double t) {
    return line < lines.size() && !lines[line].words.empty() && std::isfinite(t);
}

}  // namespace

Room room(const std::vector<CaptionLine>& lines, std::size_t line, double limit) {
    Room r{0, std::max(limit, 0.0)};
    if (line >= lines.size()) return r;
    if (line > 0 && !lines[line - 1].words.empty()) r.from = lines[line - 1].end();
    if (line + 1 < lines.size() && !lines[line + 1].words.empty()) r.to = lines[line + 1].start();
    return r;
}

std::vector<CaptionLine> moveStart(std::vector<CaptionLine> lines, std::size_t line, double t, double limit) {
    if (!usable(lines, line, t)) return lines;
    const Room r = room(lines, line, limit);
    Word& first = lines[line].words.front();
    const double latest = first.end - shortestWord;
    // std::clamp is undefined when its lower bound exceeds the upper one, so this must come first.
    // A first word ending at 2.00 in a room from 1.98 gives latest 1.96, and the line stays as it
    // was.
    if (latest < r.from) return lines;  // no room to move it at all
    first.start = std::clamp(t, r.from, latest);
    return lines;
}

std::vector<CaptionLine> moveEnd(std::vector<CaptionLine> lines, std::size_t line, double t, double limit) {
    if (!usable(lines, line, t)) return lines;
    const Room r = room(lines, line, limit);
    Word& last = lines[line].words.back();
    const double earliest = last.start + shortestWord;
    if (earliest > r.to) return lines;
    last.end = std::clamp(t, earliest, r.to);
    return lines;
}

std::vector<CaptionLine> moveBoundary(std::vector<CaptionLine> lines, std::size_t line, std::size_t word, double t,
                                      double limit) {
    if (!usable(lines, line, t) || word == 0 || word >= lines[line].words.size()) return lines;
    (void)limit;  // both words stay inside the line
    Word& before = lines[line].words[word - 1];
    Word& after = lines[line].words[word];
    // The distance is held so that each word keeps its shortest length.
    const double lowest = before.start + shortestWord - before.end;
    const double highest = after.end - shortestWord - after.start;
    if (lowest > highest) return lines;
    // Words at 1.0–1.5 and 1.6–2.0 allow distances from -0.46 to 0.36, so t = 2.5 gives 1.0–1.86
    // and 1.96–2.0 with the gap of 0.1 kept. Widening the range to include 0 lets a word that is
    // already too short stay put instead of being pushed longer.
    const double d = std::clamp(t - after.start, std::min(lowest, 0.0), std::max(highest, 0.0));
    before.end += d;
    after.start += d;
    return lines;
}

std::vector<CaptionLine> moveLine(std::vector<CaptionLine> lines, std::size_t line, double start, double limit) {
    if (!usable(lines, line, start)) return lines;
    const Room r = room(lines, line, limit);
    CaptionLine& l = lines[line];
    const double length = l.end() - l.start();
    if (length > r.to - r.from) return lines;
    const double d = std::clamp(start, r.from, r.to - length) - l.start();
    for (Word& w : l.words) {
        w.start += d;
        w.end += d;
    }
    return lines;
}

}  // namespace LineTiming

namespace Snapping {

std::vector<double> targets(const Project& project, const std::vector<Cut>& silences, const std::optional<Uuid>& except,
                            bool trim) {
    std::vector<double> out;
    for (const CaptionLine& line : project.lines) {
        if (except && line.id == *except) continue;
        for (const Word& w : line.words) {
            out.push_back(w.start);
            out.push_back(w.end);
        }
    }
    for (const Word& w : project.fillers) {
        out.push_back(w.start);
        out.push_back(w.end);
    }
    for (const auto* cuts : {&project.cuts, &silences})
        for (const Cut& c : *cuts) {
            out.push_back(c.start);
            out.push_back(c.end);
        }
    const auto& shots = project.camera.shots;
    // Starts at 1 because the first shot's start is not a change from another shot.
    for (std::size_t i = 1; i < shots.size(); ++i) out.push_back(shots[i].start);
    if (trim) {
        out.push_back(project.trimStart);
        out.push_back(project.trimEnd);
    }
    // NaN has no place in the order std::sort needs, so it goes before sorting; std::unique in
    // turn removes only adjacent repeats and needs the sorted list.
    std::erase_if(out, [](double t) { return !std::isfinite(t); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<double> nearest(const std::vector<double>& sorted, double t, double within) {
    if (sorted.empty() || !std::isfinite(t)) return std::nullopt;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    std::optional<double> best;
    auto consider = [&](double v) {
        if (std::abs(v - t) <= within && (!best || std::abs(v - t) < std::abs(*best - t))) best = v;
    };
    // Only the first target at or after t and the one before it can be nearest. On a tie the later
    // one wins, as it is considered first: 1.5 between 1.0 and 2.0 gives 2.0.
    if (it != sorted.end()) consider(*it);
    if (it != sorted.begin()) consider(*std::prev(it));
    return best;
}

}  // namespace Snapping

}  // namespace orvana
