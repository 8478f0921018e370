// Captions as subtitle files. Only lines inside the trim range are written,
// with times from the trim start, so the subtitles match a video exported
// with the same trim. ExportDoc carries what a save dialog writes: a copy of
// an exported file, or a subtitle text.
#pragma once

#include "model/caption.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvana {

namespace SubtitleWriter {

struct Cue {
    double start = 0;  // seconds from the trim start
    double end = 0;
    std::string text;

    friend bool operator==(const Cue&, const Cue&) = default;
};

// Lines sorted by start (stable), emoji removed, clipped to the trim range;
// lines outside it or without text are left out.
[[nodiscard]] std::vector<Cue> cues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);
// "HH:MM:SS" + separator + "mmm"; negative or NaN counts as 0.
[[nodiscard]] std::string stamp(double seconds, std::string_view separator);
[[nodiscard]] std::string srt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);
[[nodiscard]] std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd);

}  // namespace SubtitleWriter

// A document for the save dialog: exactly one field is set by its users.
struct ExportDoc {
    std::optional<std::filesystem::path> url;  // an existing file, copied unchanged
    std::optional<std::string> text;           // UTF-8 text, written without a byte-order mark

    // Writes the document to `to`, replacing what is there only once the new
    // contents are complete. Throws std::filesystem::filesystem_error with
    // the system's message when the source cannot be read or `to` written.
    void write(const std::filesystem::path& to) const;
};

}  // namespace orvana
