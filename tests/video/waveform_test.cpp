// Waveform peaks made from generated videos: loud where the sound is loud,
// flat where it is silent, levels that agree with each other, and a file in
// the cache that is used only for the source it was made from.
#include "video/waveform.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvana;
using orvana::testing::TempDir;
using orvana::testing::VideoSpec;
namespace fs = std::filesystem;

namespace {

// One second of a 0.8 sine, one second of silence, half a second of a 0.4 one.
VideoSpec loudQuietLoud() {
    VideoSpec s;
    s.seconds = 2.5;
    s.audioSource = "aevalsrc='if(lt(t\\,1)\\,0.8*sin(2*PI*440*t)\\,if(lt(t\\,2)\\,0\\,0.4*sin(2*PI*440*t)))'";
    s.channels = 1;
    // Stored as it was made: a lossy encoder's pre-echo would move the peaks.
    s.audioCodec = "pcm_s16le";
    s.extension = "mov";
    return s;
}

TEST(Waveform, PeaksFollowTheSoundAtEveryLevel) {
    const Waveform::Peaks p = Waveform::compute(orvana::testing::video(loudQuietLoud()));
    ASSERT_TRUE(p.hasSound());
    EXPECT_NEAR(p.seconds(), 2.5, 0.05);
    ASSERT_GE(p.levels.size(), 3u);
    EXPECT_EQ(p.loudness.size(), p.levels[0].low.size());
    for (std::size_t level = 0; level < 3; ++level) {
        const auto loud = p.range(0.2, 0.8, level), quiet = p.range(1.2, 1.8, level), soft = p.range(2.1, 2.4, level);
        EXPECT_NEAR(loud.second, 0.8, 0.06) << level;
        EXPECT_NEAR(loud.first, -0.8, 0.06) << level;
        EXPECT_NEAR(quiet.second, 0, 0.02) << level;
        EXPECT_NEAR(soft.second, 0.4, 0.06) << level;
    }
    EXPECT_GT(p.loudness[50], 70);  // 0.8 of full scale
    EXPECT_LT(p.loudness[150], 5);  // digital silence
    EXPECT_EQ(p.range(3, 4, 0), std::make_pair(0.0f, 0.0f)) << "past the sound's end";

    // A column a pixel wide reads from the coarsest level whose blocks fit in it.
    EXPECT_EQ(p.levelFor(0.001), 0u);
    EXPECT_EQ(p.levelFor(0.01), 0u);
    EXPECT_EQ(p.levelFor(0.05), 1u);
    EXPECT_EQ(p.levelFor(0.17), 2u);
}

TEST(Waveform, AVideoWithoutSoundHasNoPeaks) {
    VideoSpec s;
    s.audio = false;
    EXPECT_FALSE(Waveform::compute(orvana::testing::video(s)).hasSound());
}

TEST(Waveform, AStopEndsTheWorkWithCancelled) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW((void)Waveform::compute(orvana::testing::video(loudQuietLoud()), stop.get_token()), Cancelled);
}

TEST(Waveform, TheCachedPeaksServeOnlyTheSourceTheyWereMadeFrom) {
    TempDir dir;
    const fs::path source = fs::path(dir.path()) / "video.mov";
    fs::copy_file(orvana::testing::video(loudQuietLoud()), source);
    const fs::path folder = fs::path(dir.path()) / "cache" / "project";
    EXPECT_EQ(Waveform::load(folder, source), std::nullopt);

    const Waveform::Peaks p = Waveform::compute(source);
    EXPECT_THROW(Waveform::save(p, folder, source), fs::filesystem_error) << "a folder removed stays removed";
    EXPECT_FALSE(fs::exists(folder));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    Waveform::save(p, folder, source);
    EXPECT_EQ(Waveform::load(folder, source), p);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // A damaged file reads as none.
    const auto bytes = fs::file_size(Waveform::file(folder));
    fs::resize_file(Waveform::file(folder), bytes - 3);
    EXPECT_EQ(Waveform::load(folder, source), std::nullopt);

    // The source changed since: the peaks are not its own any more.
    Waveform::save(p, folder, source);
    std::ofstream(source, std::ios::app) << "more";
    EXPECT_EQ(Waveform::load(folder, source), std::nullopt);
}

}  // namespace
