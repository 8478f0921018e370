// The crop that follows whoever speaks, for bench/speaking_crop.py. Not a
// benchmark of its own; see that script.
//
//   speaking_crop VIDEO TURNS [--no-mouths] [--rate N]
//
// TURNS is a text file of "start end speaker" lines (source seconds). The
// video's faces are searched for as the window and reframe do (with the
// mouths measured, unless --no-mouths; at N pictures a second, 5 unless
// --rate), the camera path is planned and
// framed for the turns, and the program prints "#seconds <wall time of the
// search>", "#shots <shots> <shots with several faces>", then one line per
// output frame at 30 a second: "<time> <crop centre>".
#include "model/camera.h"
#include "model/speakers.h"
#include "video/faces.h"
#include "video/pipeline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

using namespace orvana;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: speaking_crop VIDEO TURNS [--no-mouths] [--rate N]\n";
        return 2;
    }
    std::vector<SpeakerTurn> turns;
    std::ifstream in(argv[2]);
    for (SpeakerTurn t; in >> t.start >> t.end >> t.speaker;) turns.push_back(t);
    VideoPipeline::FaceOptions options;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mouths") == 0) options.mouths = false;
        if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) options.samplesPerSecond = std::atof(argv[++i]);
    }
    const double length = VideoPipeline::info(argv[1]).duration;
    const auto began = std::chrono::steady_clock::now();
    const auto found = VideoPipeline::analyseFaces(argv[1], 0, length, {}, {}, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    const CameraPath path = Camera::forTurns(CameraPath{true, VideoPipeline::cameraShots(found)}, turns);
    std::size_t several = 0;
    for (const auto& s : VideoPipeline::cameraShots(found)) several += s.faces.size() >= 2;
    std::printf("#seconds %.3f\n#shots %zu %zu\n", took.count(), VideoPipeline::cameraShots(found).size(), several);
    for (int n = 0; n / 30.0 < length; ++n) std::printf("%.4f %.4f\n", n / 30.0, Camera::centreAt(path, n / 30.0));
    return 0;
}
