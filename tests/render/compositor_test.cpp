// The compositor on frames made in memory: where the upright picture lands
// for every orientation and fill mode, the blurred backdrop, and captions
// drawn over it all.
#include "render/compositor.h"
#include "render/reframe.h"
#include "support/words.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace orvana;
using orvana::testing::word;

namespace {

struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

constexpr std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00, black = 0xFF000000;

// A stored picture in BGRA: `paint(x, y)` gives each pixel.
template <class Paint>
Frame picture(int w, int h, Paint paint) {
    Frame f(av_frame_alloc());
    f->format = AV_PIX_FMT_BGRA;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f.get(), 0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < w; ++x) row[x] = paint(x, y);
    }
    return f;
}

// Blue, with a red marker over the top-left quarter of the stored picture.
Frame marked(int w, int h) {
    return picture(w, h, [&](int x, int y) { return x < w / 4 && y < h / 4 ? red : blue; });
}

struct Channels {
    int r, g, b;
};
Channels channels(std::uint32_t px) {
    return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF), static_cast<int>(px & 0xFF)};
}
bool isRed(std::uint32_t px) {
    auto c = channels(px);
    return c.r > 200 && c.g < 60 && c.b < 60;
}
bool isBlue(std::uint32_t px) {
    auto c = channels(px);
    return c.b > 200 && c.r < 60 && c.g < 60;
}

RenderScene sceneWith(FillMode fill, std::vector<CaptionLine> lines = {}) {
    RenderScene s;
    s.fill = fill;
    s.lines = std::move(lines);
    return s;
}

}  // namespace

TEST(CaptionCompositor, TurnsEveryDisplayTransformUpright) {
    // The stored picture is 64×32 with its marker at the stored top-left.
    // Each display transform (the four quarter turns, with and without a
    // mirror) maps the stored corners somewhere; the marker must be seen in
    // the corner the transform takes the stored origin to.
    const AffineTransform transforms[] = {
        {1, 0, 0, 1},  {-1, 0, 0, -1}, {0, 1, -1, 0},  {0, -1, 1, 0},   // turns
        {-1, 0, 0, 1}, {1, 0, 0, -1},  {0, 1, 1, 0},   {0, -1, -1, 0},  // mirrors
    };
    Frame source = marked(64, 32);
    CaptionCompositor compositor;
    for (const auto& t : transforms) {
        double minX = 0, minY = 0;
        for (Point p : {Point{64, 0}, Point{0, 32}, Point{64, 32}}) {
            minX = std::min(minX, t.a * p.x + t.c * p.y);
            minY = std::min(minY, t.b * p.x + t.d * p.y);
        }
        const bool left = minX == 0, top = minY == 0;  // where the stored origin goes
        const Orientation o = Reframe::orientation(t);
        Size upright = uprightSize(64, 32, o);
        PixelBuffer out;
        out.resize(static_cast<int>(upright.width) * 2, static_cast<int>(upright.height) * 2);
        compositor.render(out.view(), source.get(), CaptionInstruction(sceneWith(FillMode::fit), o), 0);
        int w = out.width, h = out.height;
        const int xs[2] = {2, w - 3}, ys[2] = {2, h - 3};
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(isRed(out.view().row(ys[row])[xs[col]]), (row == 0) == top && (col == 0) == left)
                    << "transform " << t.a << " " << t.b << " " << t.c << " " << t.d << ", corner " << row << col;
        EXPECT_TRUE(isBlue(out.view().row(h / 2)[w / 2])) << int(o);
    }
}

TEST(CaptionCompositor, FitLeavesBarsAndFillCropsBothSidesAlike) {
    // Left eighth red, right eighth green, blue between.
    Frame source = picture(160, 90, [](int x, int) { return x < 20 ? red : x >= 140 ? green : blue; });
    CaptionCompositor compositor;
    PixelBuffer out;
    out.resize(90, 160);

    compositor.render(out.view(), source.get(), CaptionInstruction(sceneWith(FillMode::fit), Orientation::up), 0);
    // 160×90 fits a 90-wide canvas at 90×50.6, centred: bars above and below.
    EXPECT_EQ(out.view().row(5)[45], black);
    EXPECT_EQ(out.view().row(154)[45], black);
    EXPECT_TRUE(isBlue(out.view().row(80)[45]));
    EXPECT_TRUE(isRed(out.view().row(80)[2]));
    EXPECT_EQ(out.view().row(80)[88] & 0xFFFFFF00, green & 0xFFFFFF00);

    compositor.render(out.view(), source.get(), CaptionInstruction(sceneWith(FillMode::fill), Orientation::up), 0);
    // Scaled to 284×160: 97 columns cut on each side, so neither the red
    // nor the green edge (35 wide at this scale) reaches the canvas.
    for (int y : {0, 80, 159})
        for (int x : {0, 45, 89}) EXPECT_TRUE(isBlue(out.view().row(y)[x])) << x << "," << y;

    PixelBuffer square;
    square.resize(100, 100);
    Frame wide = picture(200, 100, [](int x, int) { return x < 60 ? red : x >= 140 ? green : blue; });
    compositor.render(square.view(), wide.get(), CaptionInstruction(sceneWith(FillMode::fill), Orientation::up), 0);
    // 200×100 fills 100×100 at scale 1: columns 50…149 show, 10 red and 10 green.
    int redColumns = 0, greenColumns = 0;
    for (int x = 0; x < 100; ++x) {
        redColumns += isRed(square.view().row(50)[x]);
        greenColumns += (channels(square.view().row(50)[x]).g > 200);
    }
    EXPECT_EQ(redColumns, 10);
    EXPECT_EQ(greenColumns, 10);
}

TEST(CaptionCompositor, BlurFillsTheBarsWithADarkerBlurredCopy) {
    constexpr std::uint32_t orange = 0xFFC08040u, steel = 0xFF4080C0u;
    Frame source = picture(640, 360, [](int x, int) { return x < 320 ? orange : steel; });
    CaptionCompositor compositor;
    PixelBuffer out;
    out.resize(360, 640);
    compositor.render(out.view(), source.get(), CaptionInstruction(sceneWith(FillMode::blur), Orientation::up), 0);
    // The sharp picture sits in the middle as with fit.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        auto x = channels(a), y = channels(b);
        return std::abs(x.r - y.r) <= 2 && std::abs(x.g - y.g) <= 2 && std::abs(x.b - y.b) <= 2;
    };
    EXPECT_TRUE(near(out.view().row(320)[40], orange));
    EXPECT_TRUE(near(out.view().row(320)[320], steel));
    // Above it, the cover-scaled copy: the two colours meet in the middle
    // column, where the blur mixes them; far from it each side keeps a
    // darker, slightly more saturated version of its own colour.
    auto mid = channels(out.view().row(20)[180]);
    EXPECT_GT(mid.r, 0x60);
    EXPECT_GT(mid.b, 0x60);
    auto left = channels(out.view().row(20)[2]), o = channels(orange);
    EXPECT_LT(left.r, o.r);
    EXPECT_LT(left.g, o.g);
    EXPECT_GT(left.r, o.r - 40);
    EXPECT_GT(left.r - left.b, o.r - o.b);
    auto right = channels(out.view().row(620)[357]), s = channels(steel);
    EXPECT_LT(right.b, s.b);
    EXPECT_GT(right.b - right.r, s.b - s.r);
}

TEST(CaptionCompositor, CaptionsGoOnTopAndNoSourceGivesTheBackground) {
    CaptionLine line{Uuid::random(), {word("HELLO", 0, 2)}};
    RenderScene scene = sceneWith(FillMode::blur, {line});
    scene.style = CaptionStyle::preset(StyleKind::boxed);
    CaptionCompositor compositor;
    PixelBuffer out;
    out.resize(180, 320);

    compositor.render(out.view(), nullptr, CaptionInstruction(scene, Orientation::up), 5);
    for (int y : {0, 160, 319}) EXPECT_EQ(out.view().row(y)[90], black) << "no caption at 5 s";

    compositor.render(out.view(), nullptr, CaptionInstruction(scene, Orientation::up), 1);
    // The boxed style's purple box sits on the caption's row, at 0.75 of the height.
    auto purpleIn = [&](int y) {
        int n = 0;
        for (int x = 0; x < out.width; ++x) {
            auto c = channels(out.view().row(y)[x]);
            n += c.b > 150 && c.r > 60 && c.g < 120;
        }
        return n;
    };
    EXPECT_GT(purpleIn(240), 4);
    EXPECT_EQ(out.view().row(20)[90], black);

    Frame source = marked(32, 18);
    compositor.render(out.view(), source.get(), CaptionInstruction(scene, Orientation::up), 1);
    EXPECT_GT(purpleIn(240), 4) << "the box is drawn over the picture";
}

TEST(PictureConversion, YuvForTheEncoderIsBt709LimitedRange) {
    // Random opaque pixels, converted here and by libswscale with the same
    // matrix and range (swscale averaging chroma like we do).
    constexpr int w = 64, h = 32;
    std::uint32_t seed = 12345;
    Frame bgra = picture(w, h, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return 0xFF000000u | (seed >> 8);
    });
    PixelView in{bgra->data[0], w, h, bgra->linesize[0]};
    auto yuv = [&] {
        Frame f(av_frame_alloc());
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f.get(), 0);
        return f;
    };
    Frame ours = yuv(), theirs = yuv();
    toYuv420(in, ours->data, ours->linesize);
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                     nullptr, nullptr, nullptr);
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    sws_scale(sws, bgra->data, bgra->linesize, 0, h, theirs->data, theirs->linesize);
    sws_freeContext(sws);
    int worstLuma = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            worstLuma = std::max(worstLuma, std::abs(ours->data[0][y * ours->linesize[0] + x] -
                                                     theirs->data[0][y * theirs->linesize[0] + x]));
    EXPECT_LE(worstLuma, 1);
    // Chroma of flat 2×2 blocks: pure colours land on their BT.709 values.
    Frame flat = picture(2, 2, [](int, int) { return 0xFFFF0000u; });  // red
    Frame small = [&] {
        Frame f(av_frame_alloc());
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 2;
        f->height = 2;
        av_frame_get_buffer(f.get(), 0);
        return f;
    }();
    toYuv420(PixelView{flat->data[0], 2, 2, flat->linesize[0]}, small->data, small->linesize);
    EXPECT_NEAR(small->data[0][0], 63, 1);   // 16 + 219 × 0.2126
    EXPECT_NEAR(small->data[1][0], 102, 1);  // 128 − 112 × 0.2126 / 0.9278
    EXPECT_NEAR(small->data[2][0], 240, 1);  // 128 + 112
}

TEST(PicturePlacer, CropsEveryStoredPixelFormatAtTheSamePlace) {
    // Blocks of 16×16 in eight colours. For every format libswscale can both
    // write and read (packed 4:2:2 and 4:1:1, semi-planar, planar, RGB,
    // grey, 1-bit…), the picture stored in that format is placed whole and
    // then with its first 48 columns and 16 rows cut off; the cut picture
    // must show the same block centres at the shifted places. Comparing a
    // format with itself leaves its own conversion losses out of the test;
    // block centres keep chroma interpolation across the cut out of it too.
    constexpr std::uint32_t colours[8] = {0xFFE03030, 0xFF30E030, 0xFF3030E0, 0xFFE0E030,
                                          0xFF30E0E0, 0xFFE030E0, 0xFFF0F0F0, 0xFF202020};
    constexpr int w = 128, h = 64, block = 16, cutX = 48, cutY = 16;
    Frame bgra = picture(w, h, [&](int x, int y) { return colours[(x / block + y / block * 3) % 8]; });
    int checked = 0;
    for (const AVPixFmtDescriptor* d = av_pix_fmt_desc_next(nullptr); d; d = av_pix_fmt_desc_next(d)) {
        const AVPixelFormat format = av_pix_fmt_desc_get_id(d);
        if (d->flags & AV_PIX_FMT_FLAG_HWACCEL || !sws_isSupportedInput(format) || !sws_isSupportedOutput(format))
            continue;
        SCOPED_TRACE(d->name);
        Frame stored(av_frame_alloc());
        stored->format = format;
        stored->width = w;
        stored->height = h;
        ASSERT_GE(av_frame_get_buffer(stored.get(), 0), 0);
        SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, format, SWS_POINT, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        sws_scale(sws, bgra->data, bgra->linesize, 0, h, stored->data, stored->linesize);
        sws_freeContext(sws);

        PicturePlacer placer;
        PixelBuffer whole, cut;
        whole.resize(w, h);
        cut.resize(w - cutX, h - cutY);
        placer.place(whole.view(), *stored, Orientation::up, Rect{0, 0, w, h}, false);
        placer.place(cut.view(), *stored, Orientation::up, Rect{-cutX, -cutY, w, h}, false);
        int wrong = 0;
        for (int y = block / 2; y < cut.height; y += block)
            for (int x = block / 2; x < cut.width; x += block) {
                auto a = channels(cut.view().row(y)[x]), b = channels(whole.view().row(y + cutY)[x + cutX]);
                wrong += std::abs(a.r - b.r) > 4 || std::abs(a.g - b.g) > 4 || std::abs(a.b - b.b) > 4;
            }
        EXPECT_EQ(wrong, 0);
        ++checked;
    }
    EXPECT_GT(checked, 50) << "libswscale reads and writes many formats";
}
