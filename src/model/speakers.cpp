/*
 * Gives caption lines to speakers by index and keeps the lines and the speaker list in step.
 * assign() goes from timed turns to lines: words get speakers by overlap, speakers are renumbered
 * by when they are heard, and lines are split to match; turns() goes the other way, from lines
 * back to stretches of time. Merging shifts indices, so mergeInto() ends in normalise(). Drawing
 * looks a line's index up through of(), so an index outside the list falls back to the plain
 * style.
 */
#include "model/speakers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace orvana {

using json = nlohmann::json;

namespace Speakers {

namespace {

bool inRange(int i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; }

// The speaker of the turns that overlap start…end most; without overlap,
// the nearest turn's.
std::optional<int> speakerAt(const std::vector<SpeakerTurn>& turns, double start, double end) {
    // Overlap is summed per speaker, so two short turns can beat one longer: for a word at 0–5,
    // speaker 0 at 0–1.5 and 3.5–5 holds 3, speaker 1 at 1.5–3.5 only 2.
    std::map<int, double> held;
    std::optional<int> nearest;
    double gap = std::numeric_limits<double>::infinity();
    for (const auto& t : turns) {
        const double overlap = std::min(end, t.end) - std::max(start, t.start);
        if (overlap > 0) held[t.speaker] += overlap;
        // A word at 3–4 is 1 away from a turn ending at 2. A zero-length word inside a turn has no
        // overlap but a negative distance, so that turn still beats one that merely lies near.
        const double d = overlap > 0 ? 0 : std::max(t.start - end, start - t.end);
        if (d < gap) gap = d, nearest = t.speaker;
    }
    if (held.empty()) return nearest;
    // The map is ordered by speaker number and the first maximum wins, so equal overlaps go to the
    // lowest number.
    return std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

}  // namespace

std::string defaultName(int index) { return "Speaker " + std::to_string(index + 1); }

RGBA defaultColour(int index) {
    static constexpr std::array<RGBA, 6> palette{{
        {1.00, 0.84, 0.20, 1},  // amber
        {0.35, 0.80, 1.00, 1},  // sky blue
        {0.45, 0.92, 0.45, 1},  // green
        {1.00, 0.50, 0.72, 1},  // pink
        {1.00, 0.62, 0.25, 1},  // orange
        {0.75, 0.62, 1.00, 1},  // lavender
    }};
    const auto n = static_cast<int>(palette.size());
    // The added n keeps a negative index in range: -1 % 6 is -1, which becomes 5, the last colour.
    return palette[static_cast<std::size_t>(((index % n) + n) % n)];
}

std::vector<Speaker> defaults(int count) {
    std::vector<Speaker> out;
    for (int i = 0; i < count; ++i) out.push_back({defaultName(i), defaultColour(i)});
    return out;
}

Assigned assign(const std::vector<CaptionLine>& lines, const std::vector<SpeakerTurn>& turns) {
    // Each word's speaker as the turns say.
    std::vector<std::vector<std::optional<int>>> heard(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& said = heard[i];
        // A word that ends before it starts is looked up as a single moment at its start.
        for (const auto& w : lines[i].words) said.push_back(speakerAt(turns, w.start, std::max(w.end, w.start)));
        // A word no turn names (there are no turns at all) takes its neighbour's.
        for (std::size_t k = 1; k < said.size(); ++k)
            if (!said[k]) said[k] = said[k - 1];
        // The forward pass can leave only leading words unnamed; this one fills them from the
        // right. The test runs before the decrement, so k is at least 1 in the body and k - 1
        // stays in range.
        for (std::size_t k = said.size(); k-- > 1;)
            if (!said[k - 1]) said[k - 1] = said[k];
    }
    // Numbered in the order first heard.
    std::vector<std::pair<double, int>> firstHeard;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t k = 0; k < lines[i].words.size(); ++k)
            if (const auto s = heard[i][k])
                if (std::none_of(firstHeard.begin(), firstHeard.end(), [&](const auto& f) { return f.second == *s; }))
                    firstHeard.push_back({lines[i].words[k].start, *s});
    // Line order need not be time order, hence the sort; speakers with equal starts keep the order
    // in which the lines named them.
    std::stable_sort(firstHeard.begin(), firstHeard.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Assigned out;
    if (firstHeard.size() < 2) {
        out.lines = lines;
        for (auto& l : out.lines) l.speaker.reset();
        return out;
    }
    // From the turns' speaker numbers to list indices: if 7 is heard before 3, then 7 becomes 0
    // and 3 becomes 1. Every number in `heard` was collected above, so at() below finds it.
    std::map<int, int> number;
    for (std::size_t n = 0; n < firstHeard.size(); ++n) number[firstHeard[n].second] = static_cast<int>(n);
    out.speakers = defaults(static_cast<int>(firstHeard.size()));

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // A line without words has no entry in heard[i], so speakerOf(0) must not run for it; it
        // keeps its place and belongs to nobody.
        if (line.words.empty()) {
            CaptionLine kept = line;
            kept.speaker.reset();
            out.lines.push_back(std::move(kept));
            continue;
        }
        auto speakerOf = [&](std::size_t k) -> std::optional<int> {
            if (const auto s = heard[i][k]) return number.at(*s);
            return std::nullopt;
        };
        CaptionLine part{line.id, {}, speakerOf(0)};
        for (std::size_t k = 0; k < line.words.size(); ++k) {
            const auto s = speakerOf(k);
            // Words said by A, A, B, A make three parts. The last is not joined to the first, and
            // each part after the first gets a fresh id so that no two share one.
            if (k > 0 && s != part.speaker) {
                out.lines.push_back(std::move(part));
                part = CaptionLine{Uuid::random(), {}, s};
            }
            part.words.push_back(line.words[k]);
        }
        out.lines.push_back(std::move(part));
    }
    return out;
}

std::vector<SpeakerTurn> turns(const std::vector<CaptionLine>& lines) {
    std::vector<SpeakerTurn> out;
    // True while the last turn may still grow; it also guards out.back() against an empty list.
    bool open = false;
    for (const auto& l : lines) {
        if (!l.speaker || l.words.empty()) {
            open = false;
            continue;
        }
        if (open && out.back().speaker == *l.speaker) {
            out.back().end = std::max(out.back().end, l.end());
        } else {
            out.push_back({l.start(), l.end(), *l.speaker});
            open = true;
        }
    }
    return out;
}

std::optional<int> of(const CaptionLine& line, const std::vector<Speaker>& speakers) {
    if (line.speaker && inRange(*line.speaker, speakers.size())) return line.speaker;
    return std::nullopt;
}

std::vector<CaptionLine> reassign(const std::vector<CaptionLine>& lines, int index, int speaker, int speakerCount,
                                  Reach reach) {
    if (!inRange(index, lines.size()) || speaker < 0 || speaker >= speakerCount) return lines;
    auto out = lines;
    auto i = static_cast<std::size_t>(index);
    // Read before the line is overwritten, as the loop below compares against it. If the line was
    // nobody's, the run is the following lines that are nobody's too.
    const auto was = out[i].speaker;
    out[i].speaker = speaker;
    if (reach == Reach::restOfTurn)
        for (++i; i < out.size() && out[i].speaker == was; ++i) out[i].speaker = speaker;
    return out;
}

void mergeInto(std::vector<Speaker>& speakers, std::vector<CaptionLine>& lines, int from, int into) {
    if (!inRange(from, speakers.size()) || !inRange(into, speakers.size()) || from == into) return;
    for (auto& l : lines) {
        if (!l.speaker) continue;
        if (*l.speaker == from) l.speaker = into;
        if (*l.speaker > from) --*l.speaker;
    }
    speakers.erase(speakers.begin() + from);
    normalise(speakers, lines);
}

void normalise(std::vector<Speaker>& speakers, std::vector<CaptionLine>& lines) {
    // Clearing comes first: with an empty list no index is in range, so the loop then resets every
    // line.
    if (speakers.size() < 2) speakers.clear();
    for (auto& l : lines)
        if (l.speaker && !inRange(*l.speaker, speakers.size())) l.speaker.reset();
}

bool colourIsSpokenWord(StyleKind kind) {
    switch (kind) {
    case StyleKind::karaoke:
    case StyleKind::pop:
    case StyleKind::bigWord:
    case StyleKind::lowerThird: return true;
    case StyleKind::boxed:
    case StyleKind::outline:
    case StyleKind::gradient:
    case StyleKind::typewriter: return false;
    }
    return false;
}

CaptionStyle styled(const CaptionStyle& style, const RGBA& colour) {
    CaptionStyle s = style;
    // Refers into the copy, so the caller's style is untouched.
    RGBA& taken = colourIsSpokenWord(style.kind) ? s.highlight : s.text;
    taken = {colour.r, colour.g, colour.b, taken.a};
    return s;
}

CaptionStyle styleFor(const CaptionStyle& style, const std::vector<Speaker>& speakers, const CaptionLine& line) {
    if (!style.colourBySpeaker) return style;
    const auto s = of(line, speakers);
    return s ? styled(style, speakers[static_cast<std::size_t>(*s)].colour) : style;
}

}  // namespace Speakers

json toJson(const Speaker& s) { return json{{"name", s.name}, {"colour", toJson(s.colour)}}; }

std::optional<Speaker> speakerFromJson(const json& j, int index) {
    if (!j.is_object()) return std::nullopt;
    // Starts from the defaults and overwrites only what can be read, so an empty name or an
    // unreadable colour also keeps its default.
    Speaker s{Speakers::defaultName(index), Speakers::defaultColour(index)};
    if (auto name = json_read::string(j, "name"); name && !name->empty()) s.name = *name;
    if (auto it = j.find("colour"); it != j.end())
        if (auto c = rgbaFromJson(*it)) s.colour = *c;
    return s;
}

}  // namespace orvana
