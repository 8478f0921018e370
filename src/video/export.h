// Writing a project's finished video: the trimmed source less its cuts,
// the kept pieces back to back, with the captions drawn into every frame, on the canvas of the project's output shape at
// 1080 or 2160 pixels on the shorter side, encoded as H.264 or HEVC in an
// MPEG-4 file with the source's sound (AAC) and the index at the front.
//
// Decoding, composing and encoding run on three threads joined by short
// queues, so both cores stay busy; the encoder is the slowest stage and
// sets the pace.
#pragma once

#include "model/project.h"
#include "render/picture.h"
#include "video/pipeline.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace orvana::VideoPipeline {

// Encoder choices. The defaults are what the application uses; tests may
// name an encoder that does not exist to see how its absence is reported.
struct EncoderSettings {
    std::string h264 = "libx264";
    std::string hevc = "libx265";
    // Highest quality that still exports at a practical speed on a laptop.
    std::string h264Preset = "medium";
    int h264Crf = 18;
    std::string hevcPreset = "fast";
    int hevcCrf = 20;
    int audioBitRate = 192000;
    // Frames x264 looks ahead at 4K: its preset's 40 would hold well over a
    // gigabyte of 4K pictures; 10 keeps most of the gain. (x265's preset
    // looks 15 ahead and is left alone.) At 4K x264 also encodes as many
    // frames at once as there are processors, not one and a half times as
    // many: each frame in flight holds its own pictures. Measured with
    // ffmpeg on 2 processors, 2160×3840 at preset medium: 1164 MB with 20
    // and its own thread count, 820 MB with 10 and 2 threads.
    int h264UhdLookahead = 10;
    // x265 at 4K: its fast preset looks 15 frames ahead and puts up to 4
    // B-frames between references, and every frame in flight holds a 4K
    // picture and its half-size copies, about 25 MB each. Measured with
    // ffmpeg on 2 processors, 2160×3840 at preset fast: 1144 MB for the
    // encoder with the preset's own values, 820 MB looking 5 ahead with at
    // most 2 B-frames (on camera-like footage at CRF 20 the file about 5 %
    // larger and 0.2 dB better by PSNR), and 55 MB less again looking 3
    // ahead (the file 11 % smaller and 0.6 dB worse than looking 5 ahead):
    // that is what brings a whole 4K export under 1 GB.
    std::string hevcUhdParams = "rc-lookahead=3:bframes=2";
};

// The canvas for a project's output shape with the given shorter side, for
// the upright size of the source. Export uses 1080 (hd) or 2160 (uhd).
[[nodiscard]] Size canvasFor(const Project& project, const SourceInfo& info, double shortSide);
[[nodiscard]] double exportShortSide(ExportQuality quality);

// The canvas ASS subtitles for the project are laid out on (their PlayResX
// × PlayResY): the export canvas at the smaller quality, whichever quality
// the project exports at, since players scale a script to the video it
// plays over and only the shape counts. Without the source's facts (a video
// that cannot be read), the canvas for a 16:9 source.
[[nodiscard]] Size subtitleCanvas(const Project& project, const std::optional<SourceInfo>& source);

// The composed picture at `time` seconds into the project's output (the
// trimmed video less its cuts),
// on the canvas with the given shorter side: exactly what an export shows
// at that moment. Throws what prepare() throws, or std::runtime_error with
// FFmpeg's message when decoding fails.
[[nodiscard]] PixelBuffer composeFrame(const Project& project, const std::filesystem::path& videoURL, double time,
                                       double shortSide);

// Writes the project's video to `to`, replacing any file there. The
// fraction written is reported every 0.2 s (and 1.0 at the end) from any
// thread. Throws the errors of prepare() for a source that cannot be read,
// CaptionError::exportFailed when the encoder is missing or encoding fails,
// Cancelled when stopped; on every throw no file is left at `to`. Cuts
// that leave nothing of the trim are CaptionError::exportFailed too.
void exportVideo(const Project& project, const std::filesystem::path& videoURL, const std::filesystem::path& to,
                 const Progress& progress, std::stop_token stop = {}, const EncoderSettings& encoders = {});

}  // namespace orvana::VideoPipeline
