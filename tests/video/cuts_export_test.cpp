// Exporting with cuts on generated sources, read back with FFmpeg: only the
// kept pieces are written, pictures and sound stay in step at every join,
// and a join does not click.
#include "video/export.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "support/process.h"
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
    TempDir tmp;
    // A white flash with a beep for the first 0.2 s of every second.
    const fs::path source = orvana::testing::video(
        {.width = 160, .height = 120, .seconds = 4, .source = "color=c=black",
         .filter = "drawbox=c=white:t=fill:enable='lt(mod(t,1),0.2)'",
         .audioSource = "aevalsrc='0.125*sin(2*PI*440*t)*lt(mod(t\\,1)\\,0.2)'"});
    // Cuts through quiet, through a flash, and right up to one.
    const Project p = projectFor(source, {{0.5, 0.9, CutKind::pause}, {1.1, 1.3, CutKind::filler},
                                          {2.05, 2.6, CutKind::pause}, {3.4, 3.9, CutKind::pause}});
    const fs::path out = fs::path(tmp.path()) / "cut.mp4";
    exportVideo(p, source, out, {}, {}, quick);

    const auto timeline = p.timeline(30);
    const Decoded d = decode(out);
    EXPECT_NEAR(d.duration, timeline.length(), 0.05);
    ASSERT_EQ(static_cast<long>(d.luma.size()), std::lround(std::ceil(timeline.length() * 30 - 1e-6)));
    ASSERT_GT(d.sampleRate, 0);

    int flashes = 0;
    for (std::size_t n = 0; n < d.luma.size(); ++n) {
        // The picture shows what the source shows at the mapped moment…
        const double at = timeline.toSource(static_cast<double>(n) / 30);
        const long shown = std::lround(std::floor(at * 30 + 1e-3));  // the source frame on screen then
        const bool flash = shown % 30 < 6;
        const bool white = d.luma[n] > 128;
        flashes += white;
        EXPECT_EQ(white, flash) << "frame " << n << " shows source " << at;
        // …and the sound of that frame's stretch beeps exactly when it flashes.
        const auto from = static_cast<std::size_t>((static_cast<double>(n) + 0.25) / 30 * d.sampleRate);
        const auto to = static_cast<std::size_t>((static_cast<double>(n) + 0.75) / 30 * d.sampleRate);
        ASSERT_LE(to, d.sound.size());
        double sum = 0;
        for (std::size_t k = from; k < to; ++k) sum += double(d.sound[k]) * d.sound[k];
        const bool loud = std::sqrt(sum / double(to - from)) > 0.02;
        EXPECT_EQ(loud, white) << "frame " << n << " rms " << std::sqrt(sum / double(to - from));
    }
    EXPECT_GT(flashes, 10);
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
