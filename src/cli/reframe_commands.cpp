// Following the speaker's face with a Fill crop: reframe, and the path the
// caption command makes on request.
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/progress.h"

#include "model/camera.h"
#include "video/faces.h"
#include "video/preview_media.h"

#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

// Finds the faces in a project's trimmed video and turns them into the shots a Fill crop follows.
// reframe loads the project, has followFaces analyse the video, then merges the shots into the
// project through changeProject and prints them; with --off it only clears the follow flag.
// followFaces saves nothing and does not report a stop, so its caller must look at the token
// before using the path.
CameraPath followFaces(const Project& project, const fs::path& video, std::stop_token stop) {
    ProgressReporter progress;
    progress.report("Finding faces…", 0.0);
    // The preview's copy, when the window or preview-media made one, holds
    // the same pictures at the same times, small and upright: quicker to read.
    const fs::path copy =
        PreviewMedia::find(PreviewMedia::folder(PreviewMedia::defaultRoot(), project.id.text()), video)
            .value_or(fs::path());
    // Lives outside the try block so that the bar is ended before the shots are worked out from
    // it.
    VideoPipeline::FaceAnalysis found;
    try {
        // Only the trimmed range is analysed. The copy's path is empty when there is none, and the
        // video itself is passed either way.
        found = VideoPipeline::analyseFaces(video, copy, project.trimStart, project.trimEnd, stop,
                                            [&](double f) { progress.report("Finding faces…", f); });
    } catch (const std::exception& e) {
        // Ends the bar line first, so that the error is told on a line of its own.
        progress.finish();
        throw Failure{std::string("The faces could not be found: ") + e.what()};
    }
    progress.finish();
    // The path comes back with following switched on; reframe takes only its shots and sets the
    // flag itself.
    return CameraPath{true, VideoPipeline::cameraShots(found)};
}

namespace {

// With following off the shots are not listed, though the project may still hold them.
void printShots(const Project& p) {
    if (!p.camera.follow) {
        std::cout << "Keep the speaker in frame: off\n";
        return;
    }
    std::cout << "Keep the speaker in frame: on" << (p.fill == FillMode::fill ? "" : " (used with Fill only)") << "\n"
              << "Shots: " << p.camera.shots.size() << "\n";
    for (const auto& s : p.camera.shots) std::cout << "  " << Camera::label(s) << "\n";
}

int reframe(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT"};
    const auto folder = projectFolder(a.positional[0], a);
    if (!folder) throw Failure{a.positional[0] + ": not a project folder"};
    Project project = loadProject(*folder);
    // Handled before any analysis. Only the flag changes, so the shots and the user's placements
    // are there when following is turned on again.
    if (a.has("--off")) {
        project = changeProject(*folder, [](Project& p) { p.camera.follow = false; });
        printShots(project);
        return 0;
    }
    Interrupts interrupts;
    const CameraPath path = followFaces(project, *folder / project.videoFile, interrupts.token());
    // Looked at before saving, because the path of a stopped analysis may be incomplete and must
    // not replace the shots in the project.
    if (interrupts.token().stop_requested()) return interrupts.exitStatus();
    // The p in here is the project as it is at the time of the change, not the copy loaded above,
    // so the found shots are merged with its present trim range and placements.
    project = changeProject(*folder, [&](Project& p) {
        // Placements the user made stay with the shots they were made for.
        p.camera.shots = Camera::withFound(p.camera, path.shots, p.trimStart, p.trimEnd);
        p.camera.follow = true;
    });
    printShots(project);
    return 0;
}

}  // namespace

std::vector<Command> reframeCommands() {
    return {
        {"reframe", "keep the speaker's face in a Fill crop",
         "Usage: orvana-cli reframe PROJECT [--off] [--library DIR]\n\n"
         "Finds the faces and the shot changes in the project's trimmed video and sets\n"
         "the path a Fill crop follows: in each shot the largest, most steadily seen\n"
         "face, followed smoothly and held still while it stays put; a shot without\n"
         "faces is centred. In a shot with several faces, when the lines have\n"
         "speakers, the crop cuts to whoever speaks (the face whose mouth moves in\n"
         "their turns). Prints the shots. Used when the project's fill is Fill.\n\n"
         "  --off   stop following: the crop is centred again (the shots are kept)\n",
         {"--library"}, {"--off"}, reframe},
    };
}

}  // namespace orvana::cli
