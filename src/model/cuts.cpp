/*
 * Decides which stretches of the source video are removed and converts times between the source
 * and the shortened output. Pauses and filler words go through assemble(), which relies on
 * normalised() for a sorted list without overlaps and then avoids leaving slivers between cuts.
 * timeline() turns cuts into the pieces that stay, each with its place in the output, and
 * Timeline's conversions walk those pieces. onOutput() and asOutput() use them to move captions
 * and whole projects to output time. The rest checks a list of cuts, words it for the user, or
 * stores it as JSON.
 */
#include "model/cuts.h"

#include "model/builder.h"
#include "model/project.h"
#include "model/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace orvana {

using nlohmann::json;

std::string_view rawText(CutKind k) { return k == CutKind::pause ? "pause" : "filler"; }

std::optional<CutKind> cutKindFromRaw(std::string_view raw) {
    if (raw == "pause") return CutKind::pause;
    if (raw == "filler") return CutKind::filler;
    return std::nullopt;
}

json toJson(const Cut& c) { return json{{"start", c.start}, {"end", c.end}, {"kind", std::string(rawText(c.kind))}}; }

// The times must be finite and in order, so a cut of no length is refused. An unknown or missing
// kind only falls back to pause, which keeps the stretch itself. The trim is not known here;
// normalised() applies it later.
std::optional<Cut> cutFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto s = json_read::number(j, "start"), e = json_read::number(j, "end");
    if (!s || !e || !std::isfinite(*s) || !std::isfinite(*e) || !(*s < *e)) return std::nullopt;
    Cut c{*s, *e, CutKind::pause};
    if (auto k = json_read::string(j, "kind")) c.kind = cutKindFromRaw(*k).value_or(CutKind::pause);
    return c;
}

namespace Cuts {

bool isFillerText(std::string_view text) {
    // The fillers are English sounds: what is left once anything but ASCII
    // letters is taken off both ends must be one of them, lower-cased.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    while (!text.empty() && !letter(text.front())) text.remove_prefix(1);
    while (!text.empty() && !letter(text.back())) text.remove_suffix(1);
    // Both ends are letters by now, so a non-letter met below lies inside the word: "uh-huh" is
    // refused, while "Um," has become "Um" and matches "um". Text without letters is empty here
    // and matches nothing.
    std::string lower;
    for (char c : text) {
        if (!letter(c)) return false;
        lower.push_back(c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    static constexpr std::array<std::string_view, 11> fillers{"um", "umm", "uh", "uhh", "uhm", "er",
                                                              "erm", "ah", "hmm", "hm", "mm"};
    return std::find(fillers.begin(), fillers.end(), lower) != fillers.end();
}

// Goes by the mark on the word, not by its text, and keeps the spoken order within both lists.
Split splitFillers(std::vector<Word> words) {
    Split out;
    for (auto& w : words) {
        if (w.filler) {
            out.fillers.push_back(std::move(w));
        } else {
            out.words.push_back(std::move(w));
        }
    }
    return out;
}

// With a trim of 0 to 10, the cuts 8–12, 1–3 and 3–4 become 1–4 and 8–10: clipped, sorted, and
// joined even where they only touch. A cut wholly outside the trim ends up with no length and is
// dropped. A joined cut keeps the kind of its earliest part; the stable sort settles equal starts
// by the order given.
std::vector<Cut> normalised(std::vector<Cut> cuts, double trimStart, double trimEnd) {
    std::vector<Cut> kept;
    for (Cut c : cuts) {
        if (!std::isfinite(c.start) || !std::isfinite(c.end)) continue;
        c.start = std::max(c.start, trimStart);
        c.end = std::min(c.end, trimEnd);
        if (c.start < c.end) kept.push_back(c);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Cut& a, const Cut& b) { return a.start < b.start; });
    std::vector<Cut> out;
    for (const Cut& c : kept) {
        if (!out.empty() && c.start <= out.back().end) out.back().end = std::max(out.back().end, c.end);
        else out.push_back(c);
    }
    return out;
}

// Removes pauses and fillers without leaving a kept stretch shorter than minKept. A short stretch
// with no word in it is cut as well; one that holds part of a word is widened to minKept by
// shrinking a cut beside it, or dropping that cut if nothing of it remains.
std::vector<Cut> assemble(const std::vector<Cut>& pauses, const std::vector<Word>& fillers,
                          const std::vector<Word>& words, double trimStart, double trimEnd, double minKept) {
    std::vector<Cut> all = pauses;
    for (const Word& f : fillers)
        if (f.end > f.start) all.push_back({f.start, f.end, CutKind::filler});
    all = normalised(std::move(all), trimStart, trimEnd);
    // True when a word overlaps the stretch from a to b; one that merely touches an end does not
    // count.
    auto wordIn = [&](double a, double b) {
        return std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.start < b && a < w.end; });
    };
    std::vector<Cut> out;
    for (Cut c : all) {
        if (out.empty()) {
            // With a trim from 0, minKept 0.3 and a first cut of 0.1–1, the cut starts at 0.3 if a
            // word is heard before it, else at 0. A cut of 0.1–0.2 after a word is left empty by
            // this and not added, so the next cut is treated as the first.
            if (c.start > trimStart && c.start - trimStart < minKept)
                c.start = wordIn(trimStart, c.start) ? trimStart + minKept : trimStart;
            if (c.end > c.start) out.push_back(c);
            continue;
        }
        Cut& last = out.back();
        // Take minKept 0.3 and cuts 2–3 and 3.1–4. With no word between them they become 2–4; with
        // one, the second becomes 3.3–4. Had it ended at 3.2, nothing would be left of it and it
        // would be skipped.
        if (c.start - last.end >= minKept) {
            out.push_back(c);
        } else if (!wordIn(last.end, c.start)) {
            last.end = std::max(last.end, c.end);
        } else if (c.end - (last.end + minKept) > 0) {
            c.start = last.end + minKept;
            out.push_back(c);
        }
    }
    // The same rule at the far end: with a trim to 10 and minKept 0.3, a last cut of 8–9.9 ends at
    // 10, or at 9.7 if a word follows it. When that leaves the cut empty it goes, and the one
    // before needs no second look, since it ended at least minKept before this one began.
    if (!out.empty() && out.back().end < trimEnd && trimEnd - out.back().end < minKept) {
        Cut& last = out.back();
        last.end = wordIn(last.end, trimEnd) ? trimEnd - minKept : trimEnd;
        if (!(last.end > last.start)) out.pop_back();
    }
    return out;
}

// Reports the first fault found and changes nothing. The cuts may come in any order, because each
// is compared with all those before it; cuts that only touch are accepted.
std::optional<std::string> problem(const std::vector<Cut>& cuts, double trimStart, double trimEnd, double minKept) {
    double removed = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const Cut& c = cuts[i];
        if (!std::isfinite(c.start) || !std::isfinite(c.end) || !(c.start < c.end))
            return "A cut must end after it starts.";
        // The small tolerance lets a cut that ends on the trim pass despite rounding in its times.
        if (c.start < trimStart - 1e-9 || c.end > trimEnd + 1e-9)
            return "A cut from " + timeLabel(c.start, true) + " to " + timeLabel(c.end, true) +
                   " reaches outside the trimmed video (" + timeLabel(trimStart, true) + " to " +
                   timeLabel(trimEnd, true) + ").";
        for (std::size_t k = 0; k < i; ++k)
            if (c.start < cuts[k].end && cuts[k].start < c.end)
                return "Two cuts overlap, at " + timeLabel(std::max(c.start, cuts[k].start), true) + ".";
        removed += c.end - c.start;
    }
    // The sum is the true time removed only because overlaps have been refused above. In a 10 s
    // trim, cuts of 9.8 s leave 0.2 s, too little for a minKept of 0.3. An empty list passes
    // however short the video is.
    if (!cuts.empty() && (trimEnd - trimStart) - removed < minKept) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, minKept, std::chars_format::general);
        return "These cuts would remove nearly everything; at least " + std::string(buf, r.ptr) +
               " s of the video must stay.";
    }
    return std::nullopt;
}

// With pieces 0–2 and 5–8 placed at 0 and 2, source 6 gives 3, and 3, inside the cut, gives 2,
// where the pieces join. Times after the last piece give length().
double Timeline::toOutput(double source) const {
    if (pieces.empty() || !std::isfinite(source)) return 0;
    for (const Piece& p : pieces) {
        if (source < p.start) return p.output;  // before it: in the cut before it (or before the trim)
        if (source < p.end) return p.output + (source - p.start);
    }
    return length();
}

// An output time exactly on a join belongs to the later piece. Without pieces the 0 is not a
// usable index, so callers must check for that first, as toSource() does.
std::size_t Timeline::pieceAt(double output) const {
    if (pieces.empty()) return 0;
    std::size_t i = 0;
    while (i + 1 < pieces.size() && output >= pieces[i + 1].output) ++i;
    return i;
}

// Undoes toOutput() for times that are kept; with the pieces 0–2 and 5–8, output 2 gives source 5,
// not 2. NaN must be replaced before the clamp, which would pass it on, and the final min stops
// rounding from running past the piece.
double Timeline::toSource(double output) const {
    if (pieces.empty()) return 0;
    if (!std::isfinite(output)) output = 0;
    output = std::clamp(output, 0.0, length());
    const Piece& p = pieces[pieceAt(output)];
    return std::min(p.start + (output - p.output), p.end);
}

// Collects what lies between the cuts, then places it with joins on whole frames. At 10 fps, a
// trim of 0–10 with a cut of 2.04–5 gives 0–2.0 at output 0 and 5–10 at output 2.0. Joins are
// rounded from the unrounded total, so the errors do not add up from cut to cut. The last piece
// keeps its full length, and an fps of 0 turns rounding off.
Timeline timeline(double trimStart, double trimEnd, const std::vector<Cut>& cuts, double fps) {
    Timeline t;
    if (!(trimEnd > trimStart)) return t;
    const auto removed = normalised(cuts, trimStart, trimEnd);
    std::vector<Piece> raw;
    double from = trimStart;
    for (const Cut& c : removed) {
        if (c.start > from) raw.push_back({from, c.start, 0});
        from = std::max(from, c.end);
    }
    if (trimEnd > from) raw.push_back({from, trimEnd, 0});
    double exact = 0, placed = 0;  // output time of the next piece: unrounded, and as placed
    for (std::size_t i = 0; i < raw.size(); ++i) {
        Piece p = raw[i];
        exact += p.end - p.start;
        p.output = placed;
        if (fps > 0 && i + 1 < raw.size()) {
            // The join is kept as the frame's own time (n / fps), so that a
            // frame's time compares equal to it.
            const double join = std::round(exact * fps) / fps;
            // Its length is already in exact, so it still counts towards where the next join
            // falls.
            if (!(join > placed)) continue;  // shorter than a frame: nothing of it is shown
            p.end = p.start + (join - placed);
            placed = join;
        } else {
            placed += p.end - p.start;
        }
        t.pieces.push_back(p);
    }
    return t;
}

// A word cut in part is shortened and one wholly cut is dropped: with pieces 0–2 and 5–8, a word
// at 1.5–3 becomes 1.5–2, while 3–4 shrinks to nothing at 2. A line left without words goes too;
// the others keep their id and speaker.
std::vector<CaptionLine> onOutput(const std::vector<CaptionLine>& lines, const Timeline& timeline) {
    std::vector<CaptionLine> out;
    for (const CaptionLine& line : lines) {
        CaptionLine moved{line.id, {}, line.speaker};
        for (Word w : line.words) {
            const double s = timeline.toOutput(w.start), e = timeline.toOutput(std::max(w.start, w.end));
            // A word of no length to begin with stays if it is shown at all.
            const bool inside = !(e > s) && !(w.end <= w.start && timeline.toSource(s) == w.start);
            if (inside) continue;
            w.start = s;
            w.end = e;
            moved.words.push_back(std::move(w));
        }
        if (!moved.words.empty()) out.push_back(std::move(moved));
    }
    return sortedByStart(std::move(out));
}

// Without cuts the project comes back as it is, still in source time with its own trim. Otherwise
// lines and trim move to output time, and the cuts must be cleared with them, or they would be
// applied a second time to times already moved.
Project asOutput(const Project& project) {
    if (project.cuts.empty()) return project;
    Project out = project;
    const Timeline t = project.timeline();
    out.lines = onOutput(project.lines, t);
    out.trimStart = 0;
    out.trimEnd = t.length();
    out.cuts.clear();
    return out;
}

namespace {
// Rounds before printing so that halves go up: 0.25 gives "0.3", where to_chars alone would give
// "0.2".
std::string tenths(double seconds) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::round(seconds * 10) / 10, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string label(const Cut& cut) {
    return std::string(cut.kind == CutKind::pause ? "Pause " : "Filler word ") + tenths(cut.end - cut.start) + " s removed";
}

// Names the first filler in the list that overlaps the cut, so a cut joined from several shows
// just one of them; with no match the label goes without a word.
std::string keepLabel(const Cut& cut, const std::vector<Word>& fillers) {
    if (cut.kind == CutKind::filler) {
        for (const Word& w : fillers)
            if (w.start < cut.end && w.end > cut.start) return "Keep this word “" + w.text + "”";
        return "Keep this word";
    }
    return "Keep this pause (" + tenths(cut.end - cut.start) + " s)";
}

}  // namespace Cuts

}  // namespace orvana
