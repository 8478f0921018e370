// A Project is everything known about one captioning job: the video it is
// about, its trim, the caption lines, the caption style and the output
// settings. It is a plain value; the project library keeps one JSON file
// per project ("project.json") in the project's folder.
#pragma once

#include "model/camera.h"
#include "model/caption.h"
#include "model/cuts.h"
#include "model/error.h"
#include "model/speakers.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvana {

// A moment in time as seconds since 2001-01-01 00:00:00 UTC, which is how
// the project file stores dates.
struct Date {
    double sinceReference = 0;

    [[nodiscard]] static Date now();
    friend auto operator<=>(const Date&, const Date&) = default;
};

enum class Aspect { original, vertical, square, portrait, wide };
enum class FillMode { fit, fill, blur };
enum class ExportQuality { hd, uhd };
enum class VideoCodec { h264, hevc };

inline constexpr std::array<Aspect, 5> allAspects{Aspect::original, Aspect::vertical, Aspect::square,
                                                  Aspect::portrait, Aspect::wide};
inline constexpr std::array<FillMode, 3> allFillModes{FillMode::fit, FillMode::fill, FillMode::blur};
inline constexpr std::array<ExportQuality, 2> allQualities{ExportQuality::hd, ExportQuality::uhd};
inline constexpr std::array<VideoCodec, 2> allCodecs{VideoCodec::h264, VideoCodec::hevc};

[[nodiscard]] std::string_view rawText(Aspect v);
[[nodiscard]] std::string_view rawText(FillMode v);
[[nodiscard]] std::string_view rawText(ExportQuality v);
[[nodiscard]] std::string_view rawText(VideoCodec v);
[[nodiscard]] std::optional<Aspect> aspectFromRaw(std::string_view raw);
[[nodiscard]] std::optional<FillMode> fillModeFromRaw(std::string_view raw);
[[nodiscard]] std::optional<ExportQuality> qualityFromRaw(std::string_view raw);
[[nodiscard]] std::optional<VideoCodec> codecFromRaw(std::string_view raw);

// The values "at most N characters per line" may take.
inline constexpr int minLineChars = 12, maxLineChars = 60;

struct Project {
    Uuid id = Uuid::random();       // also the name of the project's folder
    std::string name = "Untitled";  // free text shown in the project list
    Date created = Date::now();
    Date updated = created;             // last save; the list is ordered by it
    std::string videoFile = "video.mov";  // plain file name inside the project folder
    double duration = 0;            // seconds of the source, ≥ 0
    double trimStart = 0;           // seconds
    double trimEnd = 0;             // seconds
    std::string languageID;         // BCP 47 tag; empty: none chosen
    int maxWords = 4;               // words per caption line, 1…12
    // Characters per caption line (model/builder.h's lineCharacters),
    // minLineChars…maxLineChars; 0: no limit. Written to the file only when set, so
    // older versions, which do not know it, read the rest as before.
    int maxChars = 0;
    std::vector<CaptionLine> lines; // time order
    // Who speaks in the lines (model/speakers.h): two or more, or none.
    // Written only when there are some; older versions ignore it and each
    // line's `speaker`.
    std::vector<Speaker> speakers;
    // Stretches of the source left out of the output: sorted, apart, inside
    // the trim (model/cuts.h). Written only when there are some.
    std::vector<Cut> cuts;
    // Filler words heard ("um", "uh"), source time, marked `filler`; never
    // caption text, only there to be cut. Written only when there are some.
    std::vector<Word> fillers;
    CaptionStyle style;
    Aspect aspect = Aspect::vertical;
    FillMode fill = FillMode::blur;
    ExportQuality quality = ExportQuality::hd;
    VideoCodec codec = VideoCodec::h264;
    // Words and names recognition should know for this video, as the user
    // spelled them (model/vocabulary.h); written to the file only when there
    // are some.
    std::vector<std::string> vocabulary;
    // The lines whose words are known to be what was said, by id, in the
    // lines' order: lines the user typed over or confirmed, lines made from
    // the user's script, every line of an export. Recognition learns the
    // user's voice from them (speech/voice_learner.h). Written to the file
    // only when there are some; an id that names no line is dropped.
    std::vector<Uuid> known;
    // The lines were recognised with the user's voice profile (the captions
    // tab says so). Written to the file only when true.
    bool madeWithVoice = false;
    // Where a Fill crop looks over time, and whether it follows the speaker
    // (model/camera.h). Written only when it follows or has shots, so a
    // project made before it existed reads and writes as it did; new
    // projects are made with `follow` on.
    CameraPath camera;

    // Brings the trim inside the video: both ends within 0…duration and at
    // least 0.1 s apart when the video is that long.
    void clampTrim();
    // The output timeline: the trim less the cuts (frame-aligned joins for
    // fps > 0).
    [[nodiscard]] Cuts::Timeline timeline(double fps = 0) const;
    // Adds the lines `ids` names to the known ones and drops known ids that
    // no longer name a line; `known` ends in the lines' order.
    void markKnown(const std::vector<Uuid>& ids = {});
    void markAllKnown();
    [[nodiscard]] bool isKnown(const Uuid& line) const;
    // The known lines, in order.
    [[nodiscard]] std::vector<CaptionLine> knownLines() const;
    // A safe name for exported files, made from `name`.
    [[nodiscard]] std::string fileStem() const;

    friend bool operator==(const Project&, const Project&) = default;
};

// True when `name` can be used as a file inside a folder without leaving
// it: not empty, not "." or "..", and without a path separator or NUL.
[[nodiscard]] bool isPlainFileName(std::string_view name);

// The project as a JSON object with all sixteen keys, and "cuts",
// "fillers", "vocabulary", "maxChars", "known" and "camera" when it has them,
// and "madeWithVoice" when it is true.
[[nodiscard]] nlohmann::json toJson(const Project& p);
// The project file's text: pretty printed, keys sorted at every level.
[[nodiscard]] std::string projectFileText(const Project& p);
// Reads a project forgivingly: every field falls back on its own, then
// clampTrim(); damaged cuts are left out and the rest normalised to the
// trim (older files have none). Throws std::runtime_error when the value is not a JSON object.
[[nodiscard]] Project projectFromJson(const nlohmann::json& j);
// Parses and reads a project file's text; throws std::runtime_error with a
// clear message when it is not JSON or not a JSON object.
[[nodiscard]] Project projectFromText(std::string_view text);

// "m:ss" of a time in seconds, or "m:ss.t" with tenths (truncated).
// Values that are negative or not finite count as 0.
[[nodiscard]] std::string timeLabel(double seconds, bool tenths = false);

}  // namespace orvana
