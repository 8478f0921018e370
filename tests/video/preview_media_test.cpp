// Preview media made from generated videos: the same frames at the same
// times, upright, at the size the preview needs, quick to seek in; and
// what is left when making it fails (nothing), on real faults: a disk that
// fills up, a cut-off source, a source that changes.
#include "video/preview_media.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "support/process.h"
#include "video/media.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <cmath>
#include <fstream>

using namespace orvana;
using orvana::testing::BadFile;
using orvana::testing::TempDir;
using orvana::testing::VideoSpec;
namespace fs = std::filesystem;

namespace {

struct Picture {
    double time = 0;
    int width = 0, height = 0, format = -1, colorspace = -1;
    bool key = false;
    int luma(int x, int y) const { return plane.at(static_cast<std::size_t>(y * width + x)); }
    std::vector<std::uint8_t> plane;  // the luma of 8-bit pictures
};

// Every picture of the file's first video stream, in order, at its source
// time as read by `clock`.
std::vector<Picture> pictures(const fs::path& file, media::Clock clock = media::Clock::container) {
    media::Input in(file, {});
    in.completeStreamInfo(true);
    const int index = in.firstVideoStream();
    auto decoder = media::openDecoder(in->streams[index], 1);
    std::vector<Picture> out;
    const double origin = media::origin(in.get(), clock);
    media::decodeStream(in, index, decoder.get(), [&](media::Frame f) {
        Picture p{media::frameTime(f.get(), in->streams[index], origin), f->width, f->height, f->format,
                  f->colorspace, f->key_frame != 0, {}};
        if (f->format == AV_PIX_FMT_YUV420P)
            for (int y = 0; y < f->height; ++y)
                p.plane.insert(p.plane.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + f->width);
        out.push_back(std::move(p));
        return true;
    });
    return out;
}

VideoSpec silent(VideoSpec s) {
    s.audio = false;
    return s;
}

// The part files a maker writes before its copy is whole.
std::vector<fs::path> parts(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().ends_with(".part.mp4")) out.push_back(e.path());
    return out;
}

}  // namespace

// Each source against its copy: the same number of frames at the same
// times, the copy's size, 8-bit 4:2:0 BT.709, and no frame that needs more
// than the one before it.
TEST(PreviewMedia, CopiesEveryFrameAtItsTimeUprightAndSmallEnough) {
    struct Case {
        const char* name;
        VideoSpec source;
        Size expected;
    };
    const Case cases[] = {
        {"small, kept at its size", silent({}), {320, 240}},
        {"portrait phone video stored on its side", silent({.width = 320, .height = 240, .rotation = 90}), {240, 320}},
        {"larger than the preview needs", silent({.width = 1440, .height = 2560, .seconds = 1}), {1280, 2276}},
        {"odd size",
         silent({.width = 1080, .height = 1920, .seconds = 1, .filter = "scale=1081:1921", .pixelFormat = "yuv444p"}),
         {1082, 1922}},
        {"10-bit HEVC",
         silent({.seconds = 1, .codec = "libx265", .encoderOptions = {"-preset", "ultrafast", "-x265-params", "log-level=error"},
                 .pixelFormat = "yuv420p10le"}),
         {320, 240}},
        {"variable frame rate",
         silent({.seconds = 2,
                 .filter = "setpts='if(lt(N,20),N/30,20/30+(N-20)/10)/TB'",
                 .encoderOptions = {"-preset", "ultrafast", "-vsync", "vfr"}}),
         {320, 240}},
        {"pictures that start after the sound", {.seconds = 1, .videoDelay = 0.5}, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path video = orvana::testing::video(c.source);
        const fs::path folder = fs::path(dir.path()) / "copy";
        std::vector<double> reports;
        PreviewMedia::make(video, folder, {}, [&](double f) { reports.push_back(f); });
        ASSERT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::ready);
        EXPECT_EQ(PreviewMedia::find(folder, video), PreviewMedia::file(folder));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 1.0);
        EXPECT_EQ(PreviewMedia::pictureSize(VideoPipeline::info(video)), c.expected);

        const auto source = pictures(video), copy = pictures(PreviewMedia::file(folder), media::Clock::sourceTimes);
        ASSERT_EQ(copy.size(), source.size());
        for (std::size_t i = 0; i < copy.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(copy[i].time, source[i].time, 1e-6);
            EXPECT_EQ(copy[i].width, c.expected.width);
            EXPECT_EQ(copy[i].height, c.expected.height);
            EXPECT_EQ(copy[i].format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(copy[i].colorspace, AVCOL_SPC_BT709);
            EXPECT_TRUE(copy[i].key || (i > 0 && copy[i - 1].key)) << "a frame that needs two others";
        }
        EXPECT_EQ(parts(folder), std::vector<fs::path>{});
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

// A marker in the stored picture's top-left corner is, once the picture is
// turned for display a quarter turn clockwise, in the copy's top-right
// corner.
TEST(PreviewMedia, PicturesAreTurnedAsTheyAreShown) {
    TempDir dir;
    const fs::path video = orvana::testing::video(silent({.width = 320,
                                                          .height = 240,
                                                          .seconds = 0.5,
                                                          .rotation = 90,
                                                          .source = "color=c=black",
                                                          .filter = "drawbox=x=0:y=0:w=60:h=60:c=white:t=fill"}));
    const fs::path folder = fs::path(dir.path()) / "copy";
    PreviewMedia::make(video, folder);
    const auto copy = pictures(PreviewMedia::file(folder));
    ASSERT_FALSE(copy.empty());
    const Picture& p = copy.front();
    ASSERT_EQ(p.width, 240);
    EXPECT_GT(p.luma(240 - 20, 20), 200);  // top right
    EXPECT_LT(p.luma(20, 20), 40);         // top left
    EXPECT_LT(p.luma(240 - 20, 320 - 20), 40);
}

// A copy is only as good as the source it was made from: a source that
// changed since (another file of the same name, another length) has none.
TEST(PreviewMedia, ACopyOfAnOlderSourceIsNotUsed) {
    TempDir dir;
    const fs::path video = fs::path(dir.path()) / "video.mp4";
    fs::copy_file(orvana::testing::video(silent({.seconds = 1})), video);
    const fs::path folder = fs::path(dir.path()) / "copy";
    PreviewMedia::make(video, folder);
    ASSERT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::ready);

    fs::copy_file(orvana::testing::video(silent({.seconds = 1.5})), video, fs::copy_options::overwrite_existing);
    EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::missing);
    EXPECT_EQ(PreviewMedia::find(folder, video), std::nullopt);
    fs::remove(video);
    EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::missing);

    PreviewMedia::remove(folder);
    EXPECT_FALSE(fs::exists(folder));
}

// Every way making a copy can fail leaves no copy, partial or whole. A
// fault of the source is remembered until the source changes; a full disk
// and a stop are not (the copy is wanted again later).
TEST(PreviewMedia, AFailureLeavesNothingBehind) {
    TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "copy";
    auto leftovers = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename() != "source.json") names.push_back(e.path().filename().string());
        return names;
    };

    // Cut off in the middle: its index promises pictures its data lacks.
    const fs::path whole = orvana::testing::video(silent({.seconds = 4}));
    const fs::path cut = fs::path(dir.path()) / "cut.mp4";
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    EXPECT_THROW(PreviewMedia::make(cut, folder), std::exception);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(PreviewMedia::state(folder, cut), PreviewMedia::State::failed);
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);  // mended
    EXPECT_EQ(PreviewMedia::state(folder, cut), PreviewMedia::State::missing);

    for (BadFile bad : {BadFile::soundOnly, BadFile::png}) {
        const fs::path file = orvana::testing::badFile(bad);
        EXPECT_THROW(PreviewMedia::make(file, folder), CaptionError);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(PreviewMedia::state(folder, file), PreviewMedia::State::failed);
    }

    // Stopped half way.
    const fs::path video = orvana::testing::video(silent({.width = 1280, .height = 720, .seconds = 20}));
    std::stop_source stop;
    EXPECT_THROW(PreviewMedia::make(video, folder, stop.get_token(),
                                    [&](double f) {
                                        if (f < 1) stop.request_stop();
                                    }),
                 Cancelled);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::missing);
}

TEST(PreviewMedia, AFullDiskLeavesNothingBehind) {
    TempDir dir;
    const fs::path disk = fs::path(dir.path()) / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const fs::path video = orvana::testing::video(silent({.width = 640, .height = 360, .seconds = 3}));
    const fs::path folder = disk / "copy";
    EXPECT_THROW(PreviewMedia::make(video, folder), std::exception);
    EXPECT_EQ(parts(folder), std::vector<fs::path>{});
    EXPECT_FALSE(fs::exists(PreviewMedia::file(folder)));
    EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::missing);  // worth trying again
}
