// Waveform peaks: what the timeline draws of a video's sound, made once from
// its first audio stream and kept as a derived file beside the preview copy
// (the same cache folder per project, the same record of the source it was
// made from, so a peaks file of a source that changed since is not used).
//
// Level 0 holds, for every 10 ms of sound, the lowest and highest sample
// (all channels mixed to one) and the loudness the pause finder reads
// (speech/pauses.h); each level above joins `levelFactor` blocks of the one
// below. A view `secondsPerPixel` wide per column draws from the coarsest
// level whose blocks are no longer than a column, so any zoom reads only a
// few blocks per column.
//
// Every function may run on any thread; a Peaks value is read-only once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace orvana::Waveform {

inline constexpr double blocksPerSecond = 100;  // level 0
inline constexpr std::size_t levelFactor = 4;

struct Level {
    double blockSeconds = 0;
    // Per block, the lowest and highest sample, −127…127 of full scale.
    std::vector<std::int8_t> low, high;
    friend bool operator==(const Level&, const Level&) = default;
};

struct Peaks {
    // Coarser and coarser; empty for a video without sound.
    std::vector<Level> levels;
    // Per level-0 block, its level in dB over one 16-bit step (0 silence,
    // about 90 full scale), as SpeechAudio::frameLevels measures it.
    std::vector<float> loudness;

    [[nodiscard]] bool hasSound() const { return !levels.empty(); }
    // Seconds of sound, from the source's start.
    [[nodiscard]] double seconds() const;
    // The level to draw columns `secondsPerPixel` wide from.
    [[nodiscard]] std::size_t levelFor(double secondsPerPixel) const;
    // The lowest and highest sample (−1…1) from…to source seconds at
    // `level`; {0, 0} where there is no sound.
    [[nodiscard]] std::pair<float, float> range(double from, double to, std::size_t level) const;

    friend bool operator==(const Peaks&, const Peaks&) = default;
};

// The peaks of the first audio stream of `source`, sound that starts late
// padded with silence before it; no levels for a file without sound or
// whose sound cannot be decoded. `progress` gets the share done, 0…1.
// Throws Cancelled when stopped, what media::Input throws when the file
// cannot be opened.
[[nodiscard]] Peaks compute(const std::filesystem::path& source, std::stop_token stop = {},
                            const std::function<void(double)>& progress = {});

// The peaks file in a project's cache folder.
[[nodiscard]] std::filesystem::path file(const std::filesystem::path& folder);
// Writes `peaks` of `source` as it is now into `folder`, which must exist
// (it is made private, files::privateFolder(), but never made anew: a
// project's folder removed meanwhile stays removed), replacing any before,
// atomically. Throws files::FolderRefused, std::filesystem::filesystem_error.
void save(const Peaks& peaks, const std::filesystem::path& folder, const std::filesystem::path& source);
// The peaks kept in `folder` for `source` as it is now; nothing when there
// are none, they were made from the source as it was before, or the file
// is damaged.
[[nodiscard]] std::optional<Peaks> load(const std::filesystem::path& folder, const std::filesystem::path& source);

}  // namespace orvana::Waveform
