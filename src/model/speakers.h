// Who speaks: the project's speakers, the turns a search of the sound
// finds (speech/speaker_search.h), and how lines are given to speakers.
// A project has either no speakers or two and more: one voice is no
// conversation, so a list of one is never kept and the file looks as it
// did before speakers existed. A line names its speaker by index
// (CaptionLine::speaker); one that names none in the list is nobody's.
#pragma once

#include "model/caption.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace orvana {

struct Speaker {
    std::string name;  // "Speaker 1" until the user names them
    RGBA colour;       // their lines' colour with "Colour by speaker" on

    friend bool operator==(const Speaker&, const Speaker&) = default;
};

// A stretch of the sound one speaker holds; source seconds.
struct SpeakerTurn {
    double start = 0;
    double end = 0;
    int speaker = 0;

    friend bool operator==(const SpeakerTurn&, const SpeakerTurn&) = default;
};

namespace Speakers {

// The most speakers a search looks for or a count can ask for.
inline constexpr int most = 6;

// "Speaker 1" for index 0, and so on.
[[nodiscard]] std::string defaultName(int index);
// A palette of colours that read on video (light and saturated, so that
// they stand out against an outline or a dark box); it repeats after six.
[[nodiscard]] RGBA defaultColour(int index);
[[nodiscard]] std::vector<Speaker> defaults(int count);

// The lines given to the turns' speakers: each word takes the speaker whose
// turns overlap it most (a word no turn touches takes the nearest turn's
// speaker), and a line is split where the speaker changes within it (the
// first part keeps the line's id). Speakers are numbered in the order
// they are first heard; speakers that end up with no words are dropped.
// When fewer than two speakers hold words, the lines come back with no
// speakers and the list is empty.
struct Assigned {
    std::vector<CaptionLine> lines;
    std::vector<Speaker> speakers;
};
[[nodiscard]] Assigned assign(const std::vector<CaptionLine>& lines, const std::vector<SpeakerTurn>& turns);

// The turns the lines make: each run of consecutive lines of one speaker
// is a turn from its first word's start to its last word's end. Lines of
// nobody are left out and end a turn.
[[nodiscard]] std::vector<SpeakerTurn> turns(const std::vector<CaptionLine>& lines);

// The line's speaker when it names one of `speakers`.
[[nodiscard]] std::optional<int> of(const CaptionLine& line, const std::vector<Speaker>& speakers);

// How far a change of a line's speaker reaches.
enum class Reach {
    line,        // this line alone
    restOfTurn,  // this line and the lines after it that the same speaker says without a break
};
// Line `index` (and, with restOfTurn, the rest of its turn) given to
// `speaker`; the lines unchanged for an index or speaker out of range.
[[nodiscard]] std::vector<CaptionLine> reassign(const std::vector<CaptionLine>& lines, int index, int speaker,
                                                int speakerCount, Reach reach);

// Speaker `from`'s lines given to `into`, `from` removed from the list and
// the later speakers renumbered; a list left with one speaker is emptied
// along with every line's speaker. Unchanged for an index out of range or
// from == into.
void mergeInto(std::vector<Speaker>& speakers, std::vector<CaptionLine>& lines, int from, int into);

// Makes a list and the lines agree: a line naming no speaker of the list
// is nobody's, and a list of fewer than two is emptied with every line's
// speaker.
void normalise(std::vector<Speaker>& speakers, std::vector<CaptionLine>& lines);

// Whether a style lights the spoken words, so that a speaker's colour is
// best shown as the spoken word's colour rather than the text's: karaoke
// fills words as they are said, pop and big word show the spoken word
// lit, the lower third's accent stripe and spoken word share the colour.
// The others (boxed, outline, gradient, typewriter) take it as the text.
[[nodiscard]] bool colourIsSpokenWord(StyleKind kind);
// The style a speaker's lines are drawn with when "Colour by speaker" is
// on: the speaker's colour in place of the spoken-word or the text colour
// (keeping that colour's own opacity).
[[nodiscard]] CaptionStyle styled(const CaptionStyle& style, const RGBA& colour);
// The style for a line of the project: styled() with its speaker's colour
// when the style colours by speaker and the line has a speaker, else the
// style as it is.
[[nodiscard]] CaptionStyle styleFor(const CaptionStyle& style, const std::vector<Speaker>& speakers,
                                    const CaptionLine& line);

}  // namespace Speakers

[[nodiscard]] nlohmann::json toJson(const Speaker& s);
// Forgiving: a missing name or colour takes the default of index `index`;
// nothing for a value that is not an object.
[[nodiscard]] std::optional<Speaker> speakerFromJson(const nlohmann::json& j, int index);

}  // namespace orvana
