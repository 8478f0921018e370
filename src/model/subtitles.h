// Captions as subtitle files. Only lines inside the trim range are written,
// with times from the trim start, so the subtitles match a video exported
// with the same trim; a project with cuts is written as Cuts::asOutput
// gives it, on its output's timeline. SRT and plain WebVTT carry whole
// lines; WebVTT with word times and ASS also carry when each word is
// spoken, so players that understand them highlight the words in step with
// the speech, as the captioned video does. ExportDoc carries what a save dialog writes: a copy
// of an exported file, or a subtitle text.
#pragma once

#include "model/caption.h"
#include "model/files.h"
#include "model/geometry.h"
#include "model/project.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana {

namespace SubtitleWriter {

struct Cue {
    double start = 0;  // seconds from the trim start
    double end = 0;
    std::string text;
    std::optional<int> speaker = std::nullopt;  // the line's

    friend bool operator==(const Cue&, const Cue&) = default;
};

// One word of a cue as it is written: emoji removed, spaces and tabs
// trimmed, never empty; its times are from the trim start and held inside
// the cue, so a word spoken before the trim start starts and ends with it.
struct CueWord {
    std::string text;
    double start = 0;
    double end = 0;
    bool emphasis = false;

    friend bool operator==(const CueWord&, const CueWord&) = default;
};

// A cue with its words; the cue's times are those of cues().
struct WordCue {
    double start = 0;  // seconds from the trim start
    double end = 0;
    std::vector<CueWord> words;  // spoken order; at least one
    std::optional<int> speaker = std::nullopt;  // the line's

    friend bool operator==(const WordCue&, const WordCue&) = default;
};

// Lines sorted by start (stable), emoji removed, clipped to the trim range;
// lines outside it or without text are left out.
[[nodiscard]] std::vector<Cue> cues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);
// The same cues, one for one, with their words kept apart (a cue's text is
// its words joined by single spaces).
[[nodiscard]] std::vector<WordCue> wordCues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);
// "HH:MM:SS" + separator + "mmm"; negative or NaN counts as 0.
[[nodiscard]] std::string stamp(double seconds, std::string_view separator);
// SRT. With `speakerLabels`, a cue whose speaker (one of `speakers`) is not
// the previous cue's begins with their name in capitals and ": "
// ("ANNA: Hello there").
[[nodiscard]] std::string srt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd,
                              const std::vector<Speaker>& speakers = {}, bool speakerLabels = false);
[[nodiscard]] std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);

// How much timing a WebVTT file carries.
enum class Timing {
    lines,  // one time range per cue, text as it is (the plain form above)
    words,  // also a timestamp tag before each later word ("a <00:00:01.250>b"),
            // which browsers style through ::cue(:past) and ::cue(:future)
};

// WebVTT in either form. With word times the text is escaped as WebVTT
// requires ("&", "<" and ">" as character references), runs of line breaks
// become one (an empty line would end the cue), and a word gets a tag only
// when its start, in whole milliseconds, is later than the cue start and the
// previous tag and earlier than the cue end; otherwise it shares the timing
// of the word before it. A cue of one of `speakers` is a voice span: its
// text begins with "<v Name>".
[[nodiscard]] std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd, Timing timing,
                              const std::vector<Speaker>& speakers = {});

// The font an ASS file names, as the renderer of the captioned video
// resolves the style's font id.
struct AssFont {
    // A name ASS renderers look fonts up by: the PostScript or full name
    // picks the exact cut ("Inter-Black"), where a family name would give
    // the family's regular weight.
    std::string name;
    // The font's ascent plus descent in ems. ASS renderers size text so that
    // this height equals the style's font size, while the video's text size
    // is the em; the file's size is the em size times this.
    double heightPerEm = 1;

    friend bool operator==(const AssFont&, const AssFont&) = default;
};

// The project's captions as an Advanced SubStation Alpha (v4.00+) script
// for a canvas of the given size (the exported video's, 1080 pixels on the
// shorter side), which becomes the script's PlayResX × PlayResY.
//
// One style, "Default", carries the project's look, and each of the
// project's speakers has one more, named after them (in their colour when
// the style colours by speaker); a cue of a speaker names their style and,
// in the Name field, the speaker. The style: the font at the video's text size
// (the shorter side × style.size, × 0.8 for the lower third), the highlight
// as PrimaryColour and the text colour as SecondaryColour, the outline (or,
// for the boxed styles, the box) colour. One Dialogue event per cue of
// cues(), timed as H:MM:SS.cc from the trim start, placed with its centre at
// style.y of the height (the lower third at the left margin, or at the right
// one for a cue that reads right to left), its words
// upper-cased when the style says so. Each word is a karaoke syllable
// ({\kf<centiseconds>}) lasting as long as the word is spoken, with the
// pauses between words as syllables of their own, so the fill reaches each
// word when it is spoken: words already spoken show the highlight, words to
// come the text colour, as in the karaoke style. Emphasised words show the
// highlight throughout (and are bigger in the big-word style). Braces and
// backslashes in the text stay text; line breaks become \N. The style's
// Encoding is -1, so libass lays each event out with the bidirectional
// algorithm and its own base direction (Hebrew and Arabic right to left).
[[nodiscard]] std::string ass(const Project& project, Size canvas, const AssFont& font);

}  // namespace SubtitleWriter

// A document for the save dialog: exactly one field is set by its users.
struct ExportDoc {
    std::optional<std::filesystem::path> url;  // an existing file, copied unchanged
    std::optional<std::string> text;           // UTF-8 text, written without a byte-order mark

    // Writes the document to `to`, replacing what is there only once the new
    // contents are complete; a file on the same file system as `to` is
    // given a second name there rather than copied (files::placeCopy).
    // `progress` hears of a long copy piece by piece. Throws
    // std::filesystem::filesystem_error with the system's message when the
    // source cannot be read or `to` written, Cancelled soon after `stop`.
    void write(const std::filesystem::path& to, const std::stop_token& stop = {},
               const files::CopyProgress& progress = {}) const;
};

}  // namespace orvana
