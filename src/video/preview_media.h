// Preview media: a copy of a project's video made for the editor's player
// alone, so that playing, exact seeks and frame steps decode little. The
// copy holds the source's pictures only (no sound): the same frames at the
// same source times, variable frame rates kept, turned upright, scaled so
// that the shorter side is at most 1280 pixels, 8-bit 4:2:0 in BT.709,
// H.264 with a key frame every second picture, so a frame decodes from at
// most one other.
//
// It lives in the user's cache folder, one folder per project id, beside a
// record of the source it was made from (size, modification time, file id):
// a copy whose source changed since is not used and is made again. Nothing
// the user takes away (export, frames, subtitles) ever reads it.
//
// Every function may run on any thread; make() for one folder at a time.
#pragma once

#include "video/pipeline.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace orvana::PreviewMedia {

// The program's cache folder + "Preview" (files::programCache():
// $XDG_CACHE_HOME/Orvana/Preview, by default ~/.cache/Orvana/Preview).
[[nodiscard]] std::filesystem::path defaultRoot();

// The folder of one project's preview media under `root`.
[[nodiscard]] std::filesystem::path folder(const std::filesystem::path& root, const std::string& projectID);

// The longest the shorter side of the copy's picture may be: enough for the
// preview's 720×1280 canvas in any shape and fill mode.
inline constexpr int shortSide = 1280;

// The upright picture size of the copy of a source of `info`: the shorter
// side `shortSide` or the source's own when smaller, the shape kept, both
// sides even.
[[nodiscard]] Size pictureSize(const VideoPipeline::SourceInfo& info);

// A generous guess at the bytes of the copy of a source of `info`, for the
// cache budget before the copy is begun: 0.04 bytes a pixel of each frame
// of pictureSize() at the source's frame rate (30 when it does not say),
// and at least 64 kB a second. The grainy clips measured below came to
// 0.022 (4K60) and 0.030 (1080p30) bytes a pixel a frame, so an hour of
// 1080p30 is guessed at 9 GB (7 GB made) and of 4K60 at 25 GB (14 GB made).
[[nodiscard]] std::uint64_t expectedBytes(const VideoPipeline::SourceInfo& info);

enum class State {
    missing,  // never made, made from a source that has changed since, or damaged
    ready,    // file() is the copy of the source as it is now
    failed,   // making it from the source as it is now failed; not worth trying again
};

// What the folder holds for `source`.
[[nodiscard]] State state(const std::filesystem::path& folder, const std::filesystem::path& source);
// The copy's file in a folder (whether or not it exists).
[[nodiscard]] std::filesystem::path file(const std::filesystem::path& folder);
// file(folder) when state() is ready.
[[nodiscard]] std::optional<std::filesystem::path> find(const std::filesystem::path& folder,
                                                        const std::filesystem::path& source);

// Encoder choices; tests and benchmarks may change them. Measured on two
// cores with a phone's kind of 4K60 HEVC clip (5 s, 40 Mbit/s, grainy) and
// a grainy 1080p30 H.264 one (10 s, 16 Mbit/s): decoding the source is
// most of the work, so the encoder must be quick. "ultrafast" at CRF 26
// (no CABAC, no deblocking, so it also decodes quickest: about 3 ms a
// 2276×1280 frame) made them in 5.7 s and 3.4 s, 228 and 110 MB a minute;
// "superfast" with the fast-decoding tune at CRF 23 took 7.0 s and 4.9 s
// for 224 and 210 MB a minute, and "ultrafast" at CRF 23 wrote a third more.
struct Settings {
    std::string encoder = "libx264";
    std::string preset = "ultrafast";
    std::string tune;  // none
    int crf = 26;
    // Frames per key frame: 2 makes every other frame a key frame and the
    // rest refer to the one before them only.
    int keyInterval = 2;
};

// Makes the copy of `source` in `folder` (a private folder of the user's,
// files::privateFolder()), replacing what was there. One maker at a time
// per folder, in this process or another: a second waits for the first
// (giving up on a stop) and returns once the copy is ready, or throws the
// first's recorded failure. The copy is written under a part file name of
// this call's own and renamed into place only once whole, so a stop, a
// failure or a crash never leaves a partial copy that looks finished, and
// a failure removes only what this call wrote. Reports the share done as
// VideoPipeline::run does.
//
// Throws Cancelled when stopped; files::FolderRefused when the folder
// cannot be a private one; CaptionError::notAVideo for a source with
// no moving pictures; std::runtime_error with the reason when the source
// cannot be read or is damaged (it ends early, a picture cannot be
// decoded), when the source changed while it was read, or when the copy
// cannot be written (the disk is full). A failure of the source is
// recorded, so that state() says failed until the source changes; a
// failure to write is not (there may be room later). On every throw no
// copy is left in the folder.
void make(const std::filesystem::path& source, const std::filesystem::path& folder, std::stop_token stop = {},
          const VideoPipeline::Progress& progress = {}, const Settings& settings = {});

// Makes the folder, readable by the user alone, so that a later run sees
// that a copy is wanted there. Throws files::FolderRefused.
void reserve(const std::filesystem::path& folder);

// Removes the folder and all it holds; a missing folder is fine. Never throws.
void remove(const std::filesystem::path& folder);

}  // namespace orvana::PreviewMedia
