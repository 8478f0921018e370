// Exporting captioned videos end to end on small generated sources, then
// reading the files back with FFmpeg as any player would.
#include "video/export.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "render/picture.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/words.h"
#include "video/media.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace orvana;
using namespace orvana::VideoPipeline;
using orvana::testing::TempDir;
using orvana::testing::VideoSpec;
namespace fs = std::filesystem;

namespace {

// Fast encoder settings: these tests look at geometry and timing, not at
// compression.
const EncoderSettings quick{.h264Preset = "ultrafast", .hevcPreset = "ultrafast"};

// What a player sees in a file.
struct Playback {
    // Zeros and empty strings stay in place when a file has no video stream, so a size or codec
    // check on such a file fails instead of reading garbage.
    int width = 0, height = 0;
    double fps = 0, duration = 0;
    bool hasAudio = false;
    std::string codec, tag;
    int frames = 0;  // decoded pictures
};

// Decodes the whole file instead of trusting its headers, so `frames` counts pictures that really
// come out of the decoder. Size, rate, codec and tag are read from the stream's parameters before
// any decoding.
Playback play(const fs::path& file) {
    media::Input in(file, {});
    media::check(avformat_find_stream_info(in.get(), nullptr));
    Playback p;
    int v = in.firstVideoStream();
    if (v < 0) return p;
    AVStream* s = in->streams[v];
    p.width = s->codecpar->width;
    p.height = s->codecpar->height;
    p.fps = av_q2d(s->avg_frame_rate);
    // The container's duration is in units of AV_TIME_BASE (microseconds) and spans all streams,
    // so a sound track that outlasts the pictures lengthens it.
    p.duration = static_cast<double>(in->duration) / AV_TIME_BASE;
    p.hasAudio = in.firstAudioStream() >= 0;
    p.codec = avcodec_get_name(s->codecpar->codec_id);
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, s->codecpar->codec_tag);
    p.tag = tag;
    media::CodecContext dec = media::openDecoder(s);
    media::Packet pkt = media::makePacket();
    media::Frame f = media::makeFrame();
    // One packet may yield no picture or several. Receiving until the decoder returns an error,
    // normally "send more input", leaves it ready to accept the next packet.
    auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), f.get()) == 0) ++p.frames;
    };
    while (av_read_frame(in.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == v) {
            avcodec_send_packet(dec.get(), pkt.get());
            drain();
        }
        // Done for packets of other streams too, because av_read_frame hands over a new reference
        // each time and the old one would leak.
        av_packet_unref(pkt.get());
    }
    // A null packet tells the decoder that the input has ended, and it then gives out pictures it
    // still holds back for reordering or threading. Without this the count could fall short at the
    // end.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return p;
}

// The decoded picture on screen at `seconds`, as BGRA.
PixelBuffer frameAt(const fs::path& file, double seconds) {
    media::Input in(file, {});
    int v = in.firstVideoStream();
    AVStream* s = in->streams[v];
    media::CodecContext dec = media::openDecoder(s);
    media::Packet pkt = media::makePacket();
    // `f` receives each picture and `shown` keeps the latest one that is not past the wanted
    // moment, since a picture stays on screen until the next one starts.
    media::Frame f = media::makeFrame(), shown = media::makeFrame();
    bool have = false, done = false;
    auto drain = [&] {
        while (!done && avcodec_receive_frame(dec.get(), f.get()) == 0) {
            double t = static_cast<double>(f->best_effort_timestamp) * av_q2d(s->time_base);
            // At 30 pictures a second and `seconds` = 0.1, the pictures at 0, 0.033, 0.067 and 0.1
            // are kept in turn and the one at 0.133 ends the search. The millisecond absorbs time
            // base rounding, and `have` makes the first picture count even if it starts later than
            // asked.
            if (have && t > seconds + 1e-3) {
                done = true;
                break;
            }
            // av_frame_move_ref overwrites its target without releasing it, so the picture kept
            // before has to be let go first.
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), f.get());
            have = true;
        }
    };
    while (!done && av_read_frame(in.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == v) {
            avcodec_send_packet(dec.get(), pkt.get());
            drain();
        }
        av_packet_unref(pkt.get());
    }
    if (!done) {
        // When the wanted moment is near the end, no later picture arrives to set `done`, and the
        // right one may still be inside the decoder.
        avcodec_send_packet(dec.get(), nullptr);
        drain();
    }
    PixelBuffer out;
    out.resize(shown->width, shown->height);
    // Source and target have the same size, so this converts the pixel format without resizing the
    // picture.
    SwsContext* sws = sws_getContext(shown->width, shown->height, static_cast<AVPixelFormat>(shown->format),
                                     shown->width, shown->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    // Reads the picture as BT.709 in limited range (0) and writes full range (1). Left alone,
    // swscale assumes BT.601 and the colours would shift. The last three values are neutral: no
    // brightness change, and contrast and saturation of 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws, sws_getCoefficients(AVCOL_SPC_BT709), 0, sws_getCoefficients(AVCOL_SPC_BT709), 1,
                             0, 1 << 16, 1 << 16);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.pixels.data())};
    int stride[4] = {out.width * 4};
    sws_scale(sws, shown->data, shown->linesize, 0, shown->height, dst, stride);
    sws_freeContext(sws);
    return out;
}

struct Rgb {
    int r, g, b;
};
Rgb at(PixelBuffer& p, int x, int y) {
    // The bytes B, G, R, A read as one little-endian word put red in bits 16 to 23 and blue in the
    // lowest eight: 0xFFC80A14 gives 200, 10, 20.
    std::uint32_t px = p.view().row(y)[x];
    return {int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
}

// The default end lies far beyond the length of the fixtures, so clampTrim cuts it back to the
// duration just read and the whole source is exported.
Project projectFor(const fs::path& source, double trimStart = 0, double trimEnd = 1e9) {
    Project p;
    p.duration = VideoPipeline::info(source).duration;
    p.trimStart = trimStart;
    p.trimEnd = trimEnd;
    p.clampTrim();
    return p;
}

// Gives the error back so that a test can look at its message or kind. An exception of an
// unrelated type passes through to the test.
CaptionError exportError(const Project& p, const fs::path& source, const fs::path& to, const EncoderSettings& e) {
    try {
        exportVideo(p, source, to, {}, {}, e);
    } catch (const CaptionError& error) {
        return error;
    }
    // An export that succeeds is recorded as a failure here. The error returned after it merely
    // gives the caller a value to compare.
    ADD_FAILURE() << "no CaptionError";
    return CaptionError::noSpeech();
}

// How many of the points sampled along `rows` (fractions of the height)
// differ between two pictures of the same size by more than `tolerance` in
// a channel. Points where `want` changes within a few pixels (a bar's edge)
// are left out: there the two may round differently.
int differences(PixelBuffer& want, PixelBuffer& got, const std::vector<double>& rows, int tolerance) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    // Sampling both pictures at the same coordinates needs equal sizes. The -1 also fails the
    // callers' comparison with 0.
    if (got.width != want.width || got.height != want.height) return -1;
    auto near = [](Rgb a, Rgb b, int t) {
        return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
    };
    // Distances grow with the picture, so the same relative points are sampled at each size: 8
    // pixels of reach and steps of 24 at a width of 720, 12 and 36 at 1080, 30 points a row in
    // both cases. Starting and ending `reach` inside the edges keeps both neighbours within the
    // row.
    const int reach = want.width / 90;
    int differ = 0;
    for (double row : rows) {
        const int y = static_cast<int>(row * want.height);
        for (int x = reach; x < want.width - reach; x += want.width / 30) {
            const Rgb w = at(want, x, y);
            // Edges are looked for in `want` alone, so a fault in `got` cannot make a point drop
            // out of the comparison.
            if (!near(at(want, x - reach, y), w, 4) || !near(at(want, x + reach, y), w, 4)) continue;
            const Rgb g = at(got, x, y);
            if (near(w, g, tolerance)) continue;
            // Only the first difference is described, while the rest are just counted, so a wholly
            // wrong picture does not flood the log.
            if (differ++ == 0)
                ADD_FAILURE() << "first difference at (" << x << ", " << y << "): want " << w.r << "," << w.g << ","
                              << w.b << " got " << g.r << "," << g.g << "," << g.b;
        }
    }
    return differ;
}

}  // namespace

TEST(Export, CanvasFollowsShapeQualityAndRotation) {
    TempDir tmp;
    const fs::path landscape = orvana::testing::video({.width = 320, .height = 240, .seconds = 1});
    const fs::path phone = orvana::testing::video({.width = 320, .height = 180, .seconds = 1, .rotation = 90});
    // The expected sizes have a short side of 1080 for `hd` and 2160 for `uhd`. The 4:3 source in
    // its original shape gives 1080 × 4 / 3 = 1440 across, and the phone video, stored as 320×180,
    // counts as 180×320 and so gives 1080×1920.
    struct Case {
        fs::path source;
        Aspect aspect;
        ExportQuality quality;
        int width, height;
    } cases[] = {
        {landscape, Aspect::vertical, ExportQuality::hd, 1080, 1920},
        {landscape, Aspect::vertical, ExportQuality::uhd, 2160, 3840},
        {landscape, Aspect::original, ExportQuality::hd, 1440, 1080},
        {phone, Aspect::original, ExportQuality::hd, 1080, 1920},
        {phone, Aspect::square, ExportQuality::hd, 1080, 1080},
    };
    for (const auto& c : cases) {
        Project p = projectFor(c.source, 0, 0.2);
        p.aspect = c.aspect;
        p.quality = c.quality;
        fs::path out = fs::path(tmp.path()) / "out.mp4";
        exportVideo(p, c.source, out, {}, {}, quick);
        Playback pb = play(out);
        EXPECT_EQ(pb.width, c.width) << c.source.filename();
        EXPECT_EQ(pb.height, c.height) << c.source.filename();
        EXPECT_EQ(pb.codec, "h264");
        // The trim of 0.2 s at 30 pictures a second makes 6.
        EXPECT_EQ(pb.frames, 6);
    }
}

TEST(Export, PhoneVideoComesOutUpright) {
    TempDir tmp;
    // Stored landscape with a red marker at its stored top-left, shown
    // turned a quarter clockwise, so upright the marker is at the top right.
    const fs::path phone = orvana::testing::video({.width = 320, .height = 180, .seconds = 1, .audio = false,
                                           .rotation = 90, .source = "color=c=blue",
                                           .filter = "drawbox=x=0:y=0:w=80:h=45:color=red:t=fill"});
    // FFmpeg's own player turns it the same way.
    fs::path reference = fs::path(tmp.path()) / "reference.bgra";
    ASSERT_EQ(orvana::testing::run({"ffmpeg", "-v", "error", "-i", phone.string(), "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "bgra", reference.string()})
                  .status,
              0);
    PixelBuffer ref;
    ref.resize(180, 320);
    ASSERT_EQ(fs::file_size(reference), 180u * 320u * 4u) << "upright 180×320";
    std::ifstream(reference, std::ios::binary).read(reinterpret_cast<char*>(ref.pixels.data()), 180 * 320 * 4);
    // Turned clockwise, the 80×45 marker stands 45 wide and 80 high, covering x from 135 to 179
    // and y from 0 to 79. The point (170, 10) is inside it and (10, 10) is on the blue.
    EXPECT_GT(at(ref, 170, 10).r, 200);
    EXPECT_GT(at(ref, 10, 10).b, 200);

    Project p = projectFor(phone, 0, 0.2);
    p.aspect = Aspect::original;
    p.fill = FillMode::fit;
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    exportVideo(p, phone, out, {}, {}, quick);
    PixelBuffer f = frameAt(out, 0.1);
    ASSERT_EQ(f.width, 1080);
    ASSERT_EQ(f.height, 1920);
    // The upright 180×320 picture is enlarged six times, so the marker covers x from 810 and y up
    // to 479. The thresholds leave room for compression and colour conversion.
    EXPECT_GT(at(f, 1060, 20).r, 200);
    EXPECT_LT(at(f, 1060, 20).b, 60);
    // The other three corners and the centre must be blue: a turn the wrong way or a mirrored
    // picture would put the red in one of those corners.
    for (auto [x, y] : {std::pair{20, 20}, {20, 1900}, {1060, 1900}, {540, 960}}) EXPECT_GT(at(f, x, y).b, 200);
}

// Webcams and some AVI files store packed 4:2:2 pictures (two pixels in one
// Y U Y V group). Where only part of the picture is shown (a wide picture
// filling a tall canvas, and the blurred backdrop behind a fitted one) the
// preview and the export show the same part as of the planar picture.
TEST(Export, PackedPixelFormatsShowTheSamePartOfThePicture) {
    TempDir tmp;
    // Colour bars: seven upright bars over the top two thirds.
    const VideoSpec planar{.width = 320, .height = 240, .seconds = 1, .audio = false, .source = "smptebars",
                           .codec = "rawvideo", .extension = "avi"};
    const fs::path reference = orvana::testing::video(planar);
    // Only the pixel format differs from the reference, so a shifted or recoloured bar comes from
    // how the packed layout is read.
    for (const char* format : {"yuyv422", "uyvy422"}) {
        VideoSpec packed = planar;
        packed.pixelFormat = format;
        const fs::path source = orvana::testing::video(packed);
        for (FillMode fill : {FillMode::fill, FillMode::blur}) {
            SCOPED_TRACE(std::string(format) + (fill == FillMode::fill ? " fill" : " blur"));
            Project p = projectFor(source, 0, 0.2);
            p.aspect = Aspect::vertical;
            p.fill = fill;
            // Rows inside the bars: the cropped picture (fill), or the
            // backdrop above the picture and the picture itself (blur).
            const std::vector<double> rows = fill == FillMode::fill ? std::vector{0.2, 0.5} : std::vector{0.1, 0.25, 0.4};
            // With blur, the 4:3 picture centred on a 720×1280 canvas is 540 high and covers rows
            // 370 to 910, or 0.29 to 0.71 of the height. Rows 0.1 and 0.25 therefore hit the
            // backdrop, and 0.4 hits the picture about a quarter of the way down, still inside the
            // bars.
            PixelBuffer want = composeFrame(p, reference, 0.1, 720);
            PixelBuffer preview = composeFrame(p, source, 0.1, 720);
            EXPECT_EQ(differences(want, preview, rows, 6), 0) << "preview";

            fs::path out = fs::path(tmp.path()) / "out.mp4";
            exportVideo(p, source, out, {}, {}, quick);
            // Composed again at 1080 because the comparison needs the export's size. The tolerance
            // rises from 6 to 16 as the exported picture has also been through lossy compression.
            PixelBuffer wantFull = composeFrame(p, reference, 0.1, 1080);
            PixelBuffer exported = frameAt(out, 0.1);
            EXPECT_EQ(differences(wantFull, exported, rows, 16), 0) << "export";
        }
    }
}

// The decoded picture on screen at `seconds`, its planes as stored (the
// export's 8-bit 4:2:0).
struct Planes {
    // A width of 0 means that no picture has been stored yet. Plane 0 is brightness at full size,
    // and planes 1 and 2 are colour at half the width and height.
    int width = 0, height = 0;
    std::vector<std::uint8_t> plane[3];
};
Planes planesAt(const fs::path& file, double seconds) {
    media::Input in(file, {});
    int v = in.firstVideoStream();
    AVStream* s = in->streams[v];
    media::CodecContext dec = media::openDecoder(s);
    media::Packet pkt = media::makePacket();
    media::Frame f = media::makeFrame();
    Planes out;
    bool done = false;
    auto drain = [&] {
        while (!done && avcodec_receive_frame(dec.get(), f.get()) == 0) {
            const double t = static_cast<double>(f->best_effort_timestamp) * av_q2d(s->time_base);
            // The same choice of picture as in `frameAt`, with `out.width` in the role of `have`.
            if (out.width && t > seconds + 1e-3) {
                done = true;
                break;
            }
            out.width = f->width;
            out.height = f->height;
            for (int i = 0; i < 3; ++i) {
                // For a 1080×1920 export this gives 2,073,600 samples of brightness and 518,400 in
                // each colour plane. Halving is exact for even sizes only, and one byte per sample
                // is assumed.
                const int w = i ? f->width / 2 : f->width, h = i ? f->height / 2 : f->height;
                out.plane[i].resize(static_cast<std::size_t>(w) * h);
                // Copied row by row because FFmpeg may pad its rows: `linesize` can exceed the
                // width, while the stored planes have no gaps.
                for (int y = 0; y < h; ++y)
                    std::memcpy(out.plane[i].data() + static_cast<std::size_t>(y) * w, f->data[i] + y * f->linesize[i],
                                static_cast<std::size_t>(w));
            }
        }
    };
    while (!done && av_read_frame(in.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == v) {
            avcodec_send_packet(dec.get(), pkt.get());
            drain();
        }
        av_packet_unref(pkt.get());
    }
    if (!done) {
        avcodec_send_packet(dec.get(), nullptr);
        drain();
    }
    return out;
}

// The export composes straight into the encoder's planes; the preview
// composes in BGRA. Written without loss, an exported frame is the
// preview's frame of the same moment within the error of one 4:2:0
// conversion, for every fill, with a caption, from 4:2:0, 4:2:2 and 10-bit
// sources, a turned phone video, and a small BT.601 one (composed in BGRA).
TEST(Export, ExportedFramesMatchThePreviewsOnEveryFillAndSourceFormat) {
    TempDir tmp;
    const VideoSpec hd{.width = 1280, .height = 720, .seconds = 0.5, .audio = false, .source = "testsrc2",
                       .encoderOptions = {"-preset", "ultrafast", "-colorspace", "bt709"}};
    struct Source {
        const char* name;
        VideoSpec spec;
    };
    // All five start from the same spec and are then changed by index, so the order here has to
    // match the assignments below.
    std::vector<Source> sources = {{"4:2:0", hd}, {"4:2:2", hd}, {"10-bit", hd}, {"phone", hd}, {"BT.601", hd}};
    // Converted from the test card with the BT.709 matrix they are tagged with.
    for (auto& [name, spec] : sources) spec.filter = "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
    // The pixel format and the filter's closing `format=` are changed together, so that the filter
    // delivers the format the encoder is asked for.
    sources[1].spec.pixelFormat = "yuv422p";
    sources[1].spec.filter = "scale=out_color_matrix=bt709:out_range=tv,format=yuv422p";
    sources[2].spec.pixelFormat = "yuv420p10le";
    sources[2].spec.filter = "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p10le";
    sources[3].spec.rotation = 90;
    // Replaces the whole spec, which also drops the BT.709 filter and tag given to the others.
    sources[4].spec = {.width = 320, .height = 240, .seconds = 0.5, .audio = false, .source = "testsrc2"};
    EncoderSettings lossless = quick;
    // A CRF of 0 makes x264 lossless for 8-bit pictures, so what differs below comes from
    // composing and converting, not from compression.
    lossless.h264Crf = 0;
    for (const Source& src : sources) {
        const fs::path source = orvana::testing::video(src.spec);
        for (FillMode fill : {FillMode::fit, FillMode::fill, FillMode::blur}) {
            SCOPED_TRACE(std::string(src.name) + " " + std::string(rawText(fill)));
            Project p = projectFor(source);
            p.aspect = Aspect::vertical;
            p.fill = fill;
            p.style = CaptionStyle::preset(StyleKind::boxed);
            p.lines = {CaptionLine{Uuid::random(), {orvana::testing::word("Every", 0, 0.3),
                                                    orvana::testing::word("pixel", 0.3, 0.5)}}};
            const fs::path out = fs::path(tmp.path()) / "out.mp4";
            exportVideo(p, source, out, {}, {}, lossless);
            // At 0.2 s the first word, spoken from 0 to 0.3, is current, so the caption is part of
            // the comparison.
            const Planes got = planesAt(out, 0.2);
            PixelBuffer preview = composeFrame(p, source, 0.2, 1080);
            ASSERT_EQ(got.width, preview.width);
            ASSERT_EQ(got.height, preview.height);
            // Copied for its dimensions and plane sizes; the samples are then overwritten with the
            // preview's, converted to 4:2:0.
            Planes want = got;
            std::uint8_t* planes[3] = {want.plane[0].data(), want.plane[1].data(), want.plane[2].data()};
            const int strides[3] = {want.width, want.width / 2, want.width / 2};
            toYuv420(preview.view(), planes, strides);
            for (int i = 0; i < 3; ++i) {
                // The mean within a level or so, and nearly all samples within a
                // few: the test card's hard coloured edges, enlarged, ring a
                // little differently where the preview clips them to RGB.
                const auto& a = want.plane[i];
                const auto& b = got.plane[i];
                double sum = 0;
                std::size_t far = 0;
                for (std::size_t k = 0; k < a.size(); ++k) {
                    const int d = std::abs(int(a[k]) - int(b[k]));
                    sum += d;
                    // The comparison adds 0 or 1, counting samples that are more than 12 levels
                    // off.
                    far += d > 12;
                }
                // The two limits catch different faults: the mean shows a slight shift of the
                // whole plane, and the share of far samples shows a misplaced part that the mean
                // would hide. For brightness at 1080×1920, 1.5 % is 31,104 samples.
                EXPECT_LT(sum / double(a.size()), 1.5) << "plane " << i;
                EXPECT_LT(double(far) / double(a.size()), 0.015) << "plane " << i;
            }
        }
    }
}

TEST(Export, FrameRateFollowsTheSourceWithinLimits) {
    TempDir tmp;
    struct Case {
        std::string fps;
        double expected;
    } cases[] = {{"30000/1001", 30}, {"120", 60}, {"10", 15}};
    // 29.97 is rounded to 30, 120 is brought down to 60 and 10 is raised to 15.
    for (const auto& c : cases) {
        fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 1, .fps = c.fps, .audio = false});
        Project p = projectFor(source, 0, 0.5);
        p.aspect = Aspect::original;
        fs::path out = fs::path(tmp.path()) / "out.mp4";
        exportVideo(p, source, out, {}, {}, quick);
        Playback pb = play(out);
        EXPECT_DOUBLE_EQ(pb.fps, c.expected) << c.fps;
        // A last picture that is only partly covered by the trim still counts: 0.5 s at 15 a
        // second is 7.5, so 8 pictures. The other two cases give 15 and 30.
        EXPECT_EQ(pb.frames, static_cast<int>(std::ceil(0.5 * c.expected))) << c.fps;
    }
}

TEST(Export, LengthIsTheClampedTrimAndSoundIsKeptWhenThereIsSome) {
    TempDir tmp;
    for (bool audio : {true, false}) {
        fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 2, .audio = audio});
        Project p = projectFor(source, 0.5, 1.5);
        p.aspect = Aspect::square;
        fs::path out = fs::path(tmp.path()) / "out.mp4";
        exportVideo(p, source, out, {}, {}, quick);
        Playback pb = play(out);
        EXPECT_EQ(pb.hasAudio, audio);
        // The duration takes in the sound, which is coded in blocks that need not end exactly at
        // the trim, hence the tolerance. The picture count can be exact.
        EXPECT_NEAR(pb.duration, 1.0, 0.05) << audio;
        EXPECT_EQ(pb.frames, 30);
    }
}

TEST(Export, CaptionHighlightAppearsWhileItsWordIsSpoken) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 160, .height = 90, .seconds = 2, .audio = false,
                                      .source = "color=c=gray"});
    Project p = projectFor(source, 0.5, 2);
    p.aspect = Aspect::wide;
    p.style = CaptionStyle::preset(StyleKind::pop);
    // Magenta for the highlight is easy to tell apart: white text and the grey source have green
    // as strong as red and blue, so neither passes the pixel test below.
    p.style.text = {1, 1, 1, 1};
    p.style.highlight = {1, 0, 1, 1};
    Word one, two;
    // Two words of broad letters and similar width, so each covers many pixels and the gap between
    // them falls near the middle of the picture.
    one.text = "MMMM";
    one.start = 1.0, one.end = 1.3;
    two.text = "WWWW";
    two.start = 1.3, two.end = 1.6;
    p.lines = {CaptionLine{Uuid::random(), {one, two}}};
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    exportVideo(p, source, out, {}, {}, quick);
    // Counts highlighted pixels in the left 45 % or the right 45 % of the picture. The tenth in
    // the middle is left out, so a word reaching slightly over the centre is not counted for the
    // wrong side.
    auto magenta = [&](double t, bool leftHalf) {
        PixelBuffer f = frameAt(out, t);
        int n = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = leftHalf ? 0 : f.width * 55 / 100; x < (leftHalf ? f.width * 45 / 100 : f.width); ++x) {
                Rgb c = at(f, x, y);
                n += c.r > 200 && c.b > 200 && c.g < 80;
            }
        return n;
    };
    // Output time t shows source time 0.5 + t.
    EXPECT_EQ(magenta(0.3, true) + magenta(0.3, false), 0) << "before the caption";
    // 0.65 is source time 1.15, within the first word's 1.0 to 1.3, and 0.95 is 1.45, within the
    // second's 1.3 to 1.6. The 0.3 checked before is 0.8, ahead of both.
    EXPECT_GT(magenta(0.65, true), 100) << "the first word is spoken";
    EXPECT_EQ(magenta(0.65, false), 0);
    EXPECT_GT(magenta(0.95, false), 100) << "the second word is spoken";
    EXPECT_EQ(magenta(0.95, true), 0);
}

TEST(Export, HevcIsTaggedForPlayersAndDecodes) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 1});
    Project p = projectFor(source, 0, 0.3);
    p.codec = VideoCodec::hevc;
    p.aspect = Aspect::square;
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    exportVideo(p, source, out, {}, {}, quick);
    Playback pb = play(out);
    EXPECT_EQ(pb.codec, "hevc");
    // FFmpeg's MP4 writer would by default tag HEVC as `hev1`, which Apple's players do not
    // accept, so the export has to ask for `hvc1`.
    EXPECT_EQ(pb.tag, "hvc1");
    EXPECT_EQ(pb.frames, 9);
    EXPECT_TRUE(pb.hasAudio);
}

TEST(Export, ReplacesAnExistingFileAndReportsProgressEndingAtOne) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 1});
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    // Not a video at all, so decoding 30 pictures from this path later proves that the content was
    // replaced.
    std::ofstream(out) << "an older export";
    std::mutex m;
    std::vector<double> reports;
    Project p = projectFor(source);
    exportVideo(
        p, source, out,
        [&](double f) {
            // The lock allows the callback to run on a thread other than the test's. The reads
            // further down do without it because they come after exportVideo has returned.
            std::lock_guard lock(m);
            reports.push_back(f);
        },
        {}, quick);
    EXPECT_EQ(play(out).frames, 30);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0);
    // Equal neighbours are allowed, so a value may be reported twice, but progress must not go
    // back.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);
}

TEST(Export, CancellingLeavesNoFile) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 320, .height = 240, .seconds = 4});
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    std::ofstream(out) << "an older export";
    Project p = projectFor(source);
    std::stop_source stop;
    // The stop is requested from inside the progress callback, once more than 5 % is done, so it
    // arrives while the export is under way and not before it starts.
    EXPECT_THROW(exportVideo(
                     p, source, out, [&](double f) { if (f > 0.05) stop.request_stop(); }, stop.get_token()),
                 Cancelled);
    EXPECT_FALSE(fs::exists(out)) << "neither the old nor a partial file";
}

// For the length of a test, files this process writes may grow no larger
// than `bytes`; a write past that fails with EFBIG (the signal that would
// otherwise end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The empty braces zero the structure, which means no flags and no extra blocked signals.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // The signal is ignored before the limit is lowered, so no write can meet the limit while
        // the signal would still end the process.
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. A process without privileges may raise that again up to
        // the hard limit, but could not restore a lowered hard limit.
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        // Undone in reverse order: the limit is lifted before the signal gets its old effect back.
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    // A copy would restore the limit and the signal action a second time, possibly while another
    // guard is active.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
};

TEST(Export, AWriteFailingWhileThePipelineRunsEndsItWithTheSystemsMessage) {
    TempDir tmp;
    // Generated before the limit is set, as writing the fixture could itself run into it.
    fs::path source = orvana::testing::video({.width = 320, .height = 240, .seconds = 2});
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    Project p = projectFor(source);
    // The header fits; the first pictures do not, by which time decoding
    // and composing run ahead of the encoder with full queues.
    CaptionError error = [&] {
        // The guard lives only inside the lambda, so the limit of 65,536 bytes is lifted before
        // the checks run and the test framework writes anything.
        FileSizeLimit limit(64 * 1024);
        return exportError(p, source, out, quick);
    }();
    EXPECT_EQ(error.message(), "The video could not be made: " + std::string(std::strerror(EFBIG)));
    EXPECT_FALSE(fs::exists(out));
}

TEST(Export, ADiskThatFillsMidExportEndsItSayingSoAndLeavesNoFile) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 320, .height = 240, .seconds = 4});
    // Declared after `tmp` and therefore destroyed before it, while the folder it is mounted on
    // still exists. The source was generated before the small disk was set up.
    orvana::testing::TinyDisk disk(tmp.path(), 256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path out = fs::path(tmp.path()) / "out.mp4";
    // A full disk gets wording of its own, where the failed write in the test above passes on the
    // system's text.
    EXPECT_EQ(exportError(projectFor(source), source, out, quick).message(), "The video could not be made: the disk is full");
    EXPECT_FALSE(fs::exists(out));
    // Checks the whole folder, so a partial file under another name would be noticed too.
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "the disk has its room back";
}

TEST(Export, MissingEncodersAreReportedWithoutTouchingTheTarget) {
    TempDir tmp;
    fs::path source = orvana::testing::video({.width = 160, .height = 120, .seconds = 1});
    fs::path out = fs::path(tmp.path()) / "out.mp4";
    std::ofstream(out) << "keep me";
    Project p = projectFor(source);
    // Only the H.264 encoder's name is replaced and the other settings keep their defaults. The
    // HEVC case below does the reverse, with a message that points to the other codec.
    EXPECT_EQ(exportError(p, source, out, {.h264 = "no-such-encoder"}).message(),
              "The video could not be made: the video encoder is not available.");
    p.codec = VideoCodec::hevc;
    EXPECT_EQ(exportError(p, source, out, {.hevc = "no-such-encoder"}).message(),
              "The video could not be made: HEVC is not available on this device. Choose H.264.");
    // "keep me" is 7 bytes long. After both failures the old file is still there, unlike after a
    // cancelled export, which removes it.
    EXPECT_EQ(fs::file_size(out), 7u);
}

TEST(Export, NotAVideoIsReported) {
    TempDir tmp;
    // Filled in by hand because `projectFor` would open the source to ask for its duration. The 5
    // s give a trim that is not empty, so it is the file that makes the export fail.
    Project p;
    p.duration = 5;
    p.trimEnd = 5;
    EXPECT_EQ(exportError(p, orvana::testing::badFile(orvana::testing::BadFile::garbage), fs::path(tmp.path()) / "o.mp4", quick).kind(),
              CaptionError::Kind::notAVideo);
}
