// Cuts are the stretches of the source a project leaves out of its output:
// pauses and filler words ("jump cuts"). They are kept in source time
// beside the trim, so captions keep their source times and nothing is lost
// when a cut is taken back. The output is the trimmed source less the
// cuts, played as kept pieces back to back; everything the user sees or
// takes away (preview, export, subtitle files, lengths) is on that output
// timeline. The functions here map between the two timelines and re-time
// captions onto the output. All are pure.
#pragma once

#include "model/caption.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvana {

struct Project;

enum class CutKind { pause, filler };

[[nodiscard]] std::string_view rawText(CutKind k);  // "pause", "filler"
[[nodiscard]] std::optional<CutKind> cutKindFromRaw(std::string_view raw);

// One removed stretch of the source.
struct Cut {
    double start = 0;  // source seconds, start < end
    double end = 0;
    CutKind kind = CutKind::pause;

    friend bool operator==(const Cut&, const Cut&) = default;
};

[[nodiscard]] nlohmann::json toJson(const Cut& c);
// No value unless the JSON is an object with finite numbers start < end.
[[nodiscard]] std::optional<Cut> cutFromJson(const nlohmann::json& j);

namespace Cuts {

// The filler words a recogniser may hear ("um", "uh", "er", "ah", "hmm"
// and their spellings); case and punctuation around the word do not count.
[[nodiscard]] bool isFillerText(std::string_view text);

// Words in time order split into what captions show and the fillers
// (the words marked `filler`, as the recogniser marks them; a script's
// "um" is the user's own text and stays).
struct Split {
    std::vector<Word> words;
    std::vector<Word> fillers;
};
[[nodiscard]] Split splitFillers(std::vector<Word> words);

// Cuts as a reader takes them from a file: kept only where they overlap
// trimStart…trimEnd, clipped to it, sorted, and overlapping or touching
// cuts joined (the earlier one's kind wins).
[[nodiscard]] std::vector<Cut> normalised(std::vector<Cut> cuts, double trimStart, double trimEnd);

// Cuts to make from found pauses and filler words, fitted together: the
// fillers' own spans are cut; cuts that overlap or touch are joined; a kept
// piece shorter than `minKept` seconds is cut too when no word of `words`
// (what the captions show) lies in it, at the trim's ends as between cuts,
// and otherwise made that long by moving the later cut's start. Pure.
[[nodiscard]] std::vector<Cut> assemble(const std::vector<Cut>& pauses, const std::vector<Word>& fillers,
                                        const std::vector<Word>& words, double trimStart, double trimEnd,
                                        double minKept = 0.1);

// How a cut reads in a list: "Pause 1.2 s removed", "Filler word 0.3 s
// removed" (tenths, the same in every locale).
[[nodiscard]] std::string label(const Cut& cut);
// The command that takes a cut back, on the caption it lies in: "Keep this
// pause (0.7 s)", or for a filler "Keep this word “um”" naming the filler
// of `fillers` it covers.
[[nodiscard]] std::string keepLabel(const Cut& cut, const std::vector<Word>& fillers);

// Why cuts may not be used as they are, or nothing when they may: a cut
// that is not a number or is empty, one outside the trim, cuts that
// overlap, or cuts that leave less than `minKept` seconds. Meant for
// values a user gives; the message reads as an answer to them.
[[nodiscard]] std::optional<std::string> problem(const std::vector<Cut>& cuts, double trimStart, double trimEnd,
                                                 double minKept = 0.5);

// One kept stretch of the source and where it lands in the output.
struct Piece {
    double start = 0;   // source seconds
    double end = 0;     // source seconds, > start
    double output = 0;  // output seconds at which `start` plays
    [[nodiscard]] double outputEnd() const { return output + (end - start); }
    friend bool operator==(const Piece&, const Piece&) = default;
};

// The output timeline: the kept pieces in order, back to back from 0.
struct Timeline {
    std::vector<Piece> pieces;  // at least one for a trim of positive length

    // Output seconds in all.
    [[nodiscard]] double length() const { return pieces.empty() ? 0 : pieces.back().outputEnd(); }
    // Source seconds → output seconds. A moment inside a cut lands on the
    // join where the cut was; before the first piece 0, after the last the
    // length. Non-finite input counts as 0.
    [[nodiscard]] double toOutput(double source) const;
    // Output seconds → source seconds, held to 0…length(). A join belongs
    // to the piece after it.
    [[nodiscard]] double toSource(double output) const;
    // The piece playing at output time t (held to the timeline).
    [[nodiscard]] std::size_t pieceAt(double output) const;

    friend bool operator==(const Timeline&, const Timeline&) = default;
};

// The kept pieces of trimStart…trimEnd less `cuts` (normalised first).
// With fps > 0 every join falls on a frame boundary of the output (each
// join's output time rounded to the nearest frame, and the piece's source
// end moved with it), so pictures and sound can be cut at the same
// instants; the last piece keeps its true end.
[[nodiscard]] Timeline timeline(double trimStart, double trimEnd, const std::vector<Cut>& cuts, double fps = 0);

// Caption lines moved onto the output timeline: each word's start and end
// mapped by toOutput; words that lie wholly inside a cut (they would last
// no time) are left out, and so are lines left without words. Ids and
// emphasis are kept; the result is sorted by start.
[[nodiscard]] std::vector<CaptionLine> onOutput(const std::vector<CaptionLine>& lines, const Timeline& timeline);

// The project as its output plays: captions on the output timeline
// (onOutput), the trim from 0 to the output's length, no cuts; what
// subtitle files are written from. A project without cuts is returned as
// it is.
[[nodiscard]] Project asOutput(const Project& project);

}  // namespace Cuts

}  // namespace orvana
