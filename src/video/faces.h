// Finding what a camera path follows: faces and shot changes in a source.
// The source is decoded once; a few pictures a second are made small
// (about 640 pixels across, turned upright) and searched for frontal faces
// with OpenCV's LBP cascade from opencv-data: on our test clip (a face a
// twelfth of the picture wide) it found the face in 50 of 50 pictures at
// this size, where OpenCV's Haar cascades found 1 and 25 and dlib's HOG
// detector, whose smallest face is 80 pixels, none unless the picture was
// doubled, which made it four times slower than the cascade;
// every picture's coarse colour histogram is compared with the one before,
// and a large jump is a shot change, placed on the exact picture. Each
// face's mouth is compared with the same face's in the last picture it was
// seen in (a fifth of a second earlier, or two when the detector missed
// it): a speaking mouth changes between any two such moments, a
// listener's seldom. At five pictures a second this framed the speaking
// face in all the speech time of bench/speaking_crop.py's clips (faces 65
// and 109 pixels wide in 1280), for a cost lost in the noise of the
// search; ten a second framed no better and doubled the search's time.
#pragma once

#include "model/camera.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

namespace orvana::VideoPipeline {

struct FaceAnalysis {
    std::vector<FaceSample> samples;  // source time; faces in fractions of the upright picture
    std::vector<double> shotChanges;  // source seconds of the first picture of each new shot
    double start = 0;                 // source seconds analysed: start…analysedUntil
    double analysedUntil = 0;
};

struct FaceOptions {
    double samplesPerSecond = 5;
    int width = 640;  // of the searched pictures, upright
    // Each face's mouth movement since it was last seen (FaceBox::mouth),
    // which links speakers to faces; off only to measure what it costs.
    bool mouths = true;
};

// The faces on one upright 8-bit grey picture (rows of `stride` bytes),
// largest first. Throws std::runtime_error when the detector's data is not
// installed. Thread-safe (each call has its own detector).
[[nodiscard]] std::vector<FaceBox> findFaces(const unsigned char* grey, int width, int height, int stride);

// Analyses source seconds from…to of `video`. Stopping, a damaged picture
// or a read failure half way end the analysis early with what was found up
// to there (analysedUntil says how far it got), so the rest is centred.
// Throws only when the file cannot be opened as a video or the detector's
// data is missing. `progress` (0…1) may be called from this thread.
[[nodiscard]] FaceAnalysis analyseFaces(const std::filesystem::path& video, double from, double to,
                                        std::stop_token stop, const std::function<void(double)>& progress = {},
                                        const FaceOptions& options = {});

// The same, reading the pictures from `copy`, the video's preview copy
// (video/preview_media.h: the same pictures at the same times, small and
// upright, so quicker to search), where it can be read: a copy that cannot
// be opened, or that cannot be read on from some point (damaged since it
// was made), leaves the rest to be read from `video` itself. An empty
// `copy` reads the video.
[[nodiscard]] FaceAnalysis analyseFaces(const std::filesystem::path& video, const std::filesystem::path& copy,
                                        double from, double to, std::stop_token stop,
                                        const std::function<void(double)>& progress = {},
                                        const FaceOptions& options = {});

// The camera path's shots for an analysis.
[[nodiscard]] std::vector<CameraShot> cameraShots(const FaceAnalysis& analysis);

}  // namespace orvana::VideoPipeline
