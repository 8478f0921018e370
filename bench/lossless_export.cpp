// Writes a project's export losslessly (x264 at quantiser 0), so that the
// export benchmark can feed the encoder alone exactly the frames our
// pipeline composes. Usage: lossless_export PROJECT_DIR OUT.mp4
#include "library/store.h"
#include "video/export.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lossless_export PROJECT_DIR OUT.mp4\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        orvana::Project project = orvana::readProjectFile(folder / "project.json");
        orvana::VideoPipeline::EncoderSettings lossless;
        lossless.h264Preset = "ultrafast";
        lossless.h264Crf = 0;
        orvana::VideoPipeline::exportVideo(project, folder / project.videoFile, argv[2], {}, {}, lossless);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lossless_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
