// Exporting with cuts on generated sources, read back with FFmpeg: only the
// kept pieces are written, pictures and sound stay in step at every join,
// and a join does not click.
#include "video/export.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "support/process.h"
#include "video/joins.h"
#include "video/media.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvana;
using namespace orvana::VideoPipeline;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const EncoderSettings quick{.h264Preset = "ultrafast", .hevcPreset = "ultrafast"};

// What came out: the brightness at the middle of every picture in order,
// and the first channel of the sound from the file's time 0.
struct Decoded {
    std::vector<int> luma;
    std::vector<float> sound;
    int sampleRate = 0;
    double duration = 0;
};

Decoded decode(const fs::path& file) {
    media::Input in(file, {});
    media::check(avformat_find_stream_info(in.get(), nullptr));
    Decoded d;
    d.duration = static_cast<double>(in->duration) / AV_TIME_BASE;
    const int v = in.firstVideoStream(), a = in.firstAudioStream();
    media::CodecContext vdec = media::openDecoder(in->streams[v]);
    media::CodecContext adec = a >= 0 ? media::openDecoder(in->streams[a]) : nullptr;
    media::Packet pkt = media::makePacket();
    media::Frame f = media::makeFrame();
    auto drain = [&](AVCodecContext* dec, bool video) {
        while (avcodec_receive_frame(dec, f.get()) == 0) {
            if (video) {
                d.luma.push_back(f->data[0][(f->height / 2) * f->linesize[0] + f->width / 2]);
            } else {
                d.sampleRate = f->sample_rate;
                const float* s = reinterpret_cast<const float*>(f->extended_data[0]);
                d.sound.insert(d.sound.end(), s, s + f->nb_samples);
            }
            av_frame_unref(f.get());
        }
    };
    while (av_read_frame(in.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == v) {
            avcodec_send_packet(vdec.get(), pkt.get());
            drain(vdec.get(), true);
        } else if (adec && pkt->stream_index == a) {
            avcodec_send_packet(adec.get(), pkt.get());
            drain(adec.get(), false);
        }
        av_packet_unref(pkt.get());
    }
    avcodec_send_packet(vdec.get(), nullptr);
    drain(vdec.get(), true);
    if (adec) {
        avcodec_send_packet(adec.get(), nullptr);
        drain(adec.get(), false);
    }
    return d;
}

Project projectFor(const fs::path& source, std::vector<Cut> cuts) {
    Project p;
    p.duration = VideoPipeline::info(source).duration;
    p.trimEnd = p.duration;
    p.aspect = Aspect::square;
    p.fill = FillMode::fit;
    p.cuts = std::move(cuts);
    return p;
}

}  // namespace

TEST(ExportCuts, PicturesAndSoundStayInStepAtEveryJoin) {
    // A white flash with a beep for the first 0.2 s of every second; the
    // second source has variable frame rate, as from a phone that drops
    // frames: every 7th frame is missing, the one before stays twice as long.
    struct Case {
        const char* name;
        std::string select;
        std::vector<std::string> options;
        int dropped;  // frames n with n % 7 == dropped are missing; -1: none
    };
    const Case cases[] = {{"constant rate", "", {}, -1},
                          {"variable rate", ",select='not(eq(mod(n\\,7)\\,3))'", {"-preset", "ultrafast", "-fps_mode", "passthrough"}, 3}};
    for (const Case& c : cases) {
        TempDir tmp;
        const fs::path source = orvana::testing::video(
            {.width = 160, .height = 120, .seconds = 4, .source = "color=c=black",
             .filter = "drawbox=c=white:t=fill:enable='lt(mod(t,1),0.2)'" + c.select,
             .encoderOptions = c.options,
             .audioSource = "aevalsrc='0.125*sin(2*PI*440*t)*lt(mod(t\\,1)\\,0.2)'"});
        // Cuts through quiet, through a flash, and right up to one.
        const Project p = projectFor(source, {{0.5, 0.9, CutKind::pause}, {1.1, 1.3, CutKind::filler},
                                              {2.05, 2.6, CutKind::pause}, {3.4, 3.9, CutKind::pause}});
        const fs::path out = fs::path(tmp.path()) / "cut.mp4";
        exportVideo(p, source, out, {}, {}, quick);

        // Written at a constant rate: the source's nominal one (its average,
        // 30 × 6/7 ≈ 26, for the one with frames missing).
        const int fps = VideoPipeline::frameRate(VideoPipeline::info(source));
        EXPECT_EQ(fps, c.dropped < 0 ? 30 : 26) << c.name;
        const auto timeline = p.timeline(fps);
        const Decoded d = decode(out);
        EXPECT_NEAR(d.duration, timeline.length(), 0.05) << c.name;
        ASSERT_EQ(static_cast<long>(d.luma.size()), std::lround(std::ceil(timeline.length() * fps - 1e-6))) << c.name;
        ASSERT_GT(d.sampleRate, 0);

        int flashes = 0;
        for (std::size_t n = 0; n < d.luma.size(); ++n) {
            // The picture shows what the source shows at the mapped moment…
            const double at = timeline.toSource(static_cast<double>(n) / fps);
            long shown = std::lround(std::floor(at * 30 + 1e-3));  // the source frame on screen then
            if (shown % 7 == c.dropped) --shown;
            const bool flash = shown % 30 < 6;
            const bool white = d.luma[n] > 128;
            flashes += white;
            EXPECT_EQ(white, flash) << c.name << ": frame " << n << " shows source " << at;
            // …and the sound of that frame's stretch beeps exactly when the
            // source's picture (every frame of it) would flash.
            const auto from = static_cast<std::size_t>((static_cast<double>(n) + 0.25) / fps * d.sampleRate);
            const auto to = static_cast<std::size_t>((static_cast<double>(n) + 0.75) / fps * d.sampleRate);
            ASSERT_LE(to, d.sound.size());
            double sum = 0;
            for (std::size_t k = from; k < to; ++k) sum += double(d.sound[k]) * d.sound[k];
            const bool loud = std::sqrt(sum / double(to - from)) > 0.02;
            // What the source plays over that stretch, when it is all one.
            const double a = timeline.toSource((static_cast<double>(n) + 0.25) / fps);
            const double b = timeline.toSource((static_cast<double>(n) + 0.75) / fps);
            const bool beepA = std::fmod(a + 1e-6, 1.0) < 0.2, beepB = std::fmod(b - 1e-6, 1.0) < 0.2;
            if (beepA != beepB || b - a > 0.5 / fps + 1e-6) continue;
            EXPECT_EQ(loud, beepA) << c.name << ": frame " << n << " rms " << std::sqrt(sum / double(to - from));
        }
        EXPECT_GT(flashes, 10) << c.name;
    }
}

TEST(ExportCuts, JoinsDoNotClick) {
    TempDir tmp;
    // A steady tone: any cut through it breaks its wave.
    const fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 3, .tone = 440});
    const Project p = projectFor(source, {{0.4031, 0.7, CutKind::pause}, {1.2, 1.4517, CutKind::pause},
                                          {2.1, 2.3333, CutKind::filler}});
    const fs::path out = fs::path(tmp.path()) / "cut.mp4";
    exportVideo(p, source, out, {}, {}, quick);
    const Decoded d = decode(out);
    ASSERT_GT(d.sampleRate, 0);

    // The tone's own largest step from one sample to the next, away from
    // any join, bounds what a join may show.
    auto largestStep = [&](double from, double to) {
        const auto a = static_cast<std::size_t>(from * d.sampleRate), b = static_cast<std::size_t>(to * d.sampleRate);
        double most = 0;
        for (std::size_t k = a + 1; k < b && k < d.sound.size(); ++k)
            most = std::max(most, std::abs(double(d.sound[k]) - d.sound[k - 1]));
        return most;
    };
    const double steady = largestStep(0.1, 0.3);
    ASSERT_GT(steady, 0.001);
    const auto timeline = p.timeline(30);
    ASSERT_EQ(timeline.pieces.size(), 4u);
    for (std::size_t i = 1; i < timeline.pieces.size(); ++i) {
        const double join = timeline.pieces[i].output;
        EXPECT_LE(largestStep(join - 0.02, join + 0.02), steady * 1.5) << "join at " << join;
    }
}

// The preview's sound, played from any moment, takes the samples the
// export takes from there on, faded at the same joins.
TEST(ExportCuts, SoundPlayedFromAnyMomentTakesTheExportsSamples) {
    const Cuts::Timeline timeline = Cuts::timeline(0.25, 3, {{0.4031, 0.7, CutKind::pause}, {1.2, 1.4517, CutKind::pause}}, 30);
    const double rate = 48000;
    const auto whole = joins::runs(timeline, rate);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_FALSE(whole[0].fadeIn);
    EXPECT_TRUE(whole[0].fadeOut && whole[1].fadeIn && whole[1].fadeOut && whole[2].fadeIn);
    EXPECT_FALSE(whole[2].fadeOut);
    for (const double from : {0.0, 0.1, 0.15, 0.5, 0.9, 1.7}) {
        const auto part = joins::runs(timeline, rate, from);
        const double origin = joins::origin(timeline, from);
        EXPECT_DOUBLE_EQ(origin, timeline.toSource(from)) << from;
        // Counted from the whole's sample 0, the runs from `from` on are the
        // whole's, the first one begun where `from` plays and not faded in.
        const long long shift = std::llround((origin - timeline.pieces.front().start) * rate);
        const std::size_t first = whole.size() - part.size();
        ASSERT_EQ(part.size(), whole.size() - timeline.pieceAt(from)) << from;
        for (std::size_t i = 0; i < part.size(); ++i) {
            const auto& w = whole[first + i];
            EXPECT_NEAR(part[i].from + shift, i == 0 ? shift : w.from, 2) << from << " run " << i;
            EXPECT_NEAR(part[i].to + shift, w.to, 2) << from << " run " << i;
            EXPECT_EQ(part[i].fadeIn, i > 0 && w.fadeIn);
            EXPECT_EQ(part[i].fadeOut, w.fadeOut);
        }
    }
}

TEST(ExportCuts, AFrameOfTheOutputShowsTheKeptSource) {
    const fs::path source = orvana::testing::video(
        {.width = 160, .height = 120, .seconds = 2, .audio = false, .source = "color=c=black",
         .filter = "drawbox=c=white:t=fill:enable='gte(t,1)'"});
    const Project p = projectFor(source, {{0.2, 1.0, CutKind::pause}});
    auto middle = [](PixelBuffer& b) { return (b.view().row(b.height / 2)[b.width / 2] >> 8) & 0xFF; };
    PixelBuffer before = composeFrame(p, source, 0.1, 240), after = composeFrame(p, source, 0.25, 240);
    EXPECT_LT(middle(before), 64u);
    EXPECT_GT(middle(after), 192u) << "0.25 s of output is 1.05 s of source";
}

TEST(ExportCuts, CutsThatLeaveNothingAreRefusedWithoutAFile) {
    TempDir tmp;
    const fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 1});
    // As a project file written by hand may have them.
    const Project p = projectFor(source, {{0, 5, CutKind::pause}});
    const fs::path out = fs::path(tmp.path()) / "nothing.mp4";
    try {
        exportVideo(p, source, out, {}, {}, quick);
        ADD_FAILURE() << "exported nothing";
    } catch (const CaptionError& e) {
        EXPECT_EQ(e.message(), "The video could not be made: its cuts leave nothing of the video.");
    }
    EXPECT_FALSE(fs::exists(out));
}
