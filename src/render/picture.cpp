#include "render/picture.h"

#include "render/blur.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvana {

namespace {

// Clamped index into 0…n−1.
int clampIndex(long v, int n) { return static_cast<int>(std::clamp<long>(v, 0, n - 1)); }

}  // namespace

bool swapsAxes(Orientation o) {
    return o == Orientation::leftMirrored || o == Orientation::right || o == Orientation::rightMirrored ||
           o == Orientation::left;
}

Point storedPoint(Orientation o, double u, double v, double ws, double hs) {
    switch (o) {
        case Orientation::up: return {u, v};
        case Orientation::upMirrored: return {ws - u, v};
        case Orientation::down: return {ws - u, hs - v};
        case Orientation::downMirrored: return {u, hs - v};
        case Orientation::leftMirrored: return {v, u};
        case Orientation::right: return {v, hs - u};
        case Orientation::rightMirrored: return {ws - v, hs - u};
        case Orientation::left: return {ws - v, u};
    }
    return {u, v};
}

Size uprightSize(int w, int h, Orientation o) {
    return swapsAxes(o) ? Size{double(h), double(w)} : Size{double(w), double(h)};
}

void fill(PixelView out, double r, double g, double b, double a) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    double alpha = std::clamp(a, 0.0, 1.0);
    std::uint32_t px = byte(alpha) << 24 | byte(r * alpha) << 16 | byte(g * alpha) << 8 | byte(b * alpha);
    for (int y = 0; y < out.height; ++y) std::fill_n(out.row(y), out.width, px);
}

PicturePlacer::PicturePlacer() = default;

PicturePlacer::~PicturePlacer() { sws_freeContext(sws_); }

double Placement::across(double x) const {
    const Point p = storedPoint(orientation, (x - rect.x) / k, 0, ws, hs);
    return swap ? (p.y - y0) * th / double(y1 - y0) : (p.x - x0) * tw / double(x1 - x0);
}

double Placement::down(double y) const {
    const Point p = storedPoint(orientation, 0, (y - rect.y) / ky, ws, hs);
    return swap ? (p.x - x0) * tw / double(x1 - x0) : (p.y - y0) * th / double(y1 - y0);
}

bool fullRange(const AVFrame& src) {
    return src.color_range == AVCOL_RANGE_JPEG || src.format == AV_PIX_FMT_YUVJ420P ||
           src.format == AV_PIX_FMT_YUVJ422P || src.format == AV_PIX_FMT_YUVJ444P;
}

std::optional<Placement> placement(const AVFrame& src, Orientation o, Rect rect, int width, int height) {
    Placement m;
    const int ws = src.width, hs = src.height;
    if (ws <= 0 || hs <= 0 || width <= 0 || height <= 0) return std::nullopt;
    const Size upright = uprightSize(ws, hs, o);
    if (!(rect.width > 0) || !(rect.height > 0) || !std::isfinite(rect.x) || !std::isfinite(rect.y)) return std::nullopt;
    const double k = rect.width / upright.width;
    const double ky = rect.height / upright.height;

    // Canvas pixels whose centres lie inside the rectangle.
    const int px0 = std::max(0, static_cast<int>(std::ceil(rect.x - 0.5)));
    const int px1 = std::min(width, static_cast<int>(std::floor(rect.maxX() - 0.5)) + 1);
    const int py0 = std::max(0, static_cast<int>(std::ceil(rect.y - 0.5)));
    const int py1 = std::min(height, static_cast<int>(std::floor(rect.maxY() - 0.5)) + 1);
    if (px0 >= px1 || py0 >= py1) return std::nullopt;

    // The visible part, in upright and then in stored picture coordinates.
    auto u = [&](double cx) { return std::clamp((cx - rect.x) / k, 0.0, upright.width); };
    auto v = [&](double cy) { return std::clamp((cy - rect.y) / ky, 0.0, upright.height); };
    Point a = storedPoint(o, u(px0), v(py0), ws, hs), b = storedPoint(o, u(px1), v(py1), ws, hs);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src.format));
    if (!desc) return std::nullopt;
    // The crop starts on a whole chroma sample, a whole byte of a picture
    // stored in bits, and a whole 2×2 cell of a Bayer mosaic.
    int alignX = 1 << desc->log2_chroma_w, alignY = 1 << desc->log2_chroma_h;
    if (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM) alignX = std::max(alignX, 8);
    if (desc->flags & AV_PIX_FMT_FLAG_BAYER) alignX = std::max(alignX, 2), alignY = std::max(alignY, 2);
    int x0 = static_cast<int>(std::floor(std::min(a.x, b.x))) / alignX * alignX;
    int y0 = static_cast<int>(std::floor(std::min(a.y, b.y))) / alignY * alignY;
    int x1 = std::min(ws, static_cast<int>(std::ceil(std::max(a.x, b.x))));
    int y1 = std::min(hs, static_cast<int>(std::ceil(std::max(a.y, b.y))));
    x0 = std::clamp(x0, 0, ws - 1) / alignX * alignX;
    y0 = std::clamp(y0, 0, hs - 1) / alignY * alignY;
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;

    // Scaled to display resolution, still in stored orientation.
    const bool swap = swapsAxes(o);
    const double kx = swap ? ky : k, kys = swap ? k : ky;
    m.tw = std::clamp(static_cast<int>(std::lround((x1 - x0) * kx)), 1, 16384);
    m.th = std::clamp(static_cast<int>(std::lround((y1 - y0) * kys)), 1, 16384);

    // Where the crop starts in each plane. A plane's row is a run of equal
    // groups, each as long as the largest step among the components stored
    // in it and covering one sample of that component: in packed 4:2:2
    // (Y U Y V) a 4-byte group is two pixels, because U is subsampled; in
    // NV12's chroma plane a 2-byte U V pair is two pixels as well. This is
    // the rule FFmpeg's own line sizes follow. Rows of planes 1 and 2 are
    // chroma rows, subsampled vertically.
    int groupBytes[4] = {}, groupComponent[4] = {};
    av_image_fill_max_pixsteps(groupBytes, groupComponent, desc);
    for (int i = 0; i < 4 && src.data[i]; ++i) {
        m.strides[i] = src.linesize[i];
        if (desc->flags & AV_PIX_FMT_FLAG_PAL && i == 1) {  // the palette
            m.planes[i] = src.data[i];
            continue;
        }
        const bool chromaGroups = groupComponent[i] == 1 || groupComponent[i] == 2;
        const int sx = chromaGroups ? x0 >> desc->log2_chroma_w : x0;
        const int sy = i == 1 || i == 2 ? y0 >> desc->log2_chroma_h : y0;
        const std::ptrdiff_t columnBytes = desc->flags & AV_PIX_FMT_FLAG_BITSTREAM
                                               ? static_cast<std::ptrdiff_t>(sx) * groupBytes[i] / 8
                                               : static_cast<std::ptrdiff_t>(sx) * groupBytes[i];
        m.planes[i] = src.data[i] + static_cast<std::ptrdiff_t>(sy) * src.linesize[i] + columnBytes;
    }
    m.px0 = px0, m.px1 = px1, m.py0 = py0, m.py1 = py1;
    m.x0 = x0, m.y0 = y0, m.x1 = x1, m.y1 = y1;
    m.swap = swap;
    m.orientation = o;
    m.rect = rect;
    m.k = k, m.ky = ky;
    m.ws = ws, m.hs = hs;
    return m;
}

void PicturePlacer::place(PixelView out, const AVFrame& src, Orientation o, Rect rect, bool smooth) {
    const auto m = placement(src, o, rect, out.width, out.height);
    if (!m) return;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src.format));
    const int hs = src.height;
    const int px0 = m->px0, px1 = m->px1, py0 = m->py0, py1 = m->py1;
    const int x0 = m->x0, y0 = m->y0, x1 = m->x1, y1 = m->y1, tw = m->tw, th = m->th;
    scratch_.resize(tw, th);
    // Shrinking averages the covered area; enlarging is bicubic. A picture
    // that is blurred afterwards needs no more than a fast bilinear pass.
    // (Full chroma interpolation and accurate rounding would cost more than
    // twice as much for no visible gain at display size.)
    const int flags = !smooth ? SWS_FAST_BILINEAR : (tw < x1 - x0 ? SWS_AREA : SWS_BICUBIC);
    sws_ = sws_getCachedContext(sws_, x1 - x0, y1 - y0, static_cast<AVPixelFormat>(src.format), tw, th,
                                AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!sws_) return;
    if (!(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        // Decode with the picture's own matrix and range; untagged HD video
        // is BT.709, smaller video BT.601.
        int space = src.colorspace == AVCOL_SPC_UNSPECIFIED ? (hs >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG)
                                                            : src.colorspace;
        const int* coeffs = sws_getCoefficients(space);
        sws_setColorspaceDetails(sws_, coeffs, fullRange(src), coeffs, 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(scratch_.pixels.data()), nullptr, nullptr, nullptr};
    int dstStride[4] = {tw * 4, 0, 0, 0};
    sws_scale(sws_, m->planes, m->strides, 0, y1 - y0, dst, dstStride);

    // Copy into the canvas, turning the picture upright on the way. Each
    // canvas pixel takes the scratch pixel under its centre.
    std::vector<int> cols(static_cast<std::size_t>(px1 - px0)), rows(static_cast<std::size_t>(py1 - py0));
    const bool swap = m->swap;
    for (int cx = px0; cx < px1; ++cx)
        cols[static_cast<std::size_t>(cx - px0)] = clampIndex(std::lround(std::floor(m->across(cx + 0.5))), swap ? th : tw);
    for (int cy = py0; cy < py1; ++cy)
        rows[static_cast<std::size_t>(cy - py0)] = clampIndex(std::lround(std::floor(m->down(cy + 0.5))), swap ? tw : th);
    const std::uint32_t* t = scratch_.pixels.data();
    for (int cy = py0; cy < py1; ++cy) {
        std::uint32_t* dstRow = out.row(cy) + px0;
        const int r = rows[static_cast<std::size_t>(cy - py0)];
        const int n = px1 - px0;
        if (!swap) {
            const std::uint32_t* srcRow = t + static_cast<std::ptrdiff_t>(r) * tw;
            if (cols[static_cast<std::size_t>(n - 1)] - cols[0] == n - 1) {
                std::memcpy(dstRow, srcRow + cols[0], static_cast<std::size_t>(n) * 4);
            } else {
                for (int i = 0; i < n; ++i) dstRow[i] = srcRow[cols[static_cast<std::size_t>(i)]];
            }
        } else {
            for (int i = 0; i < n; ++i)
                dstRow[i] = t[static_cast<std::ptrdiff_t>(cols[static_cast<std::size_t>(i)]) * tw + r];
        }
    }
}

// ---- backdrop ----

namespace {

struct Curves {
    std::array<float, 256> toLinear{};
    std::array<std::uint8_t, 4096> toSrgb{};
    Curves() {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            toLinear[static_cast<std::size_t>(i)] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        for (int i = 0; i < 4096; ++i) {
            double l = i / 4095.0;
            double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            toSrgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
        }
    }
};

const Curves& curves() {
    static const Curves c;
    return c;
}

// One horizontal box pass over a row of `count` RGB samples, edges clamped.
// `line` is scratch: the row with its edge samples repeated past both ends,
// so the running sum needs no bounds checks.
void boxRow(float* row, int count, int radius, std::vector<float>& line) {
    const int pad = radius + 1;
    line.resize(static_cast<std::size_t>(count + 2 * pad) * 3);
    float* l = line.data() + static_cast<std::ptrdiff_t>(pad) * 3;  // l[i] is sample i, for −pad ≤ i < count + pad
    std::memcpy(l, row, static_cast<std::size_t>(count) * 3 * sizeof(float));
    for (int i = 1; i <= pad; ++i) {
        std::memcpy(l - 3 * i, row, 3 * sizeof(float));
        std::memcpy(l + 3 * (count - 1 + i), row + 3 * (count - 1), 3 * sizeof(float));
    }
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float s0 = 0, s1 = 0, s2 = 0;
    for (int j = -radius; j <= radius; ++j) s0 += l[3 * j], s1 += l[3 * j + 1], s2 += l[3 * j + 2];
    for (int i = 0; i < count; ++i) {
        row[3 * i] = s0 * scale;
        row[3 * i + 1] = s1 * scale;
        row[3 * i + 2] = s2 * scale;
        const float* in = l + 3 * (i + radius + 1);
        const float* out = l + 3 * (i - radius);
        s0 += in[0] - out[0];
        s1 += in[1] - out[1];
        s2 += in[2] - out[2];
    }
}

// One vertical box pass from `src` to `dst` (h rows of `n` floats), edges
// clamped. Running sums per column keep the reads row by row.
void boxColumns(const float* src, float* dst, int n, int h, int radius, std::vector<float>& sums) {
    sums.assign(static_cast<std::size_t>(n), 0.0f);
    float* sum = sums.data();
    auto row = [&](int y) { return src + static_cast<std::ptrdiff_t>(std::clamp(y, 0, h - 1)) * n; };
    for (int j = -radius; j <= radius; ++j) {
        const float* r = row(j);
        for (int i = 0; i < n; ++i) sum[i] += r[i];
    }
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        float* d = dst + static_cast<std::ptrdiff_t>(y) * n;
        const float* in = row(y + radius + 1);
        const float* out = row(y - radius);
        for (int i = 0; i < n; ++i) {
            d[i] = sum[i] * scale;
            sum[i] += in[i] - out[i];
        }
    }
}

// d = (a × wa + b × wb) / 64, rounded: one output row of the enlargement
// from two horizontally enlarged rows in eighths.
__attribute__((target_clones("avx2", "default")))
void blendRows(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t wa, std::uint16_t wb, std::uint8_t* d,
               int n) {
    for (int i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + 32) >> 6);
}

}  // namespace

void Backdrop::blurAndGrade(PixelView image, double sigma, double brightness, double saturation) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return;
    const Curves& cv = curves();
    const int n = w * 3;
    plane_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = image.row(y);
        float* p = plane_.data() + static_cast<std::ptrdiff_t>(y) * n;
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = row[x];
            p[x * 3 + 0] = cv.toLinear[(px >> 16) & 0xFF];
            p[x * 3 + 1] = cv.toLinear[(px >> 8) & 0xFF];
            p[x * 3 + 2] = cv.toLinear[px & 0xFF];
        }
    }
    if (sigma >= 0.5 && std::isfinite(sigma)) {
        spare_.resize(plane_.size());
        for (int radius : ShadowBlur::boxRadii(std::min(sigma, 2000.0))) {
            if (radius <= 0) continue;
            for (int y = 0; y < h; ++y) boxRow(plane_.data() + static_cast<std::ptrdiff_t>(y) * n, w, radius, line_);
            boxColumns(plane_.data(), spare_.data(), n, h, radius, sums_);
            plane_.swap(spare_);
        }
    }
    const float sat = static_cast<float>(saturation), bright = static_cast<float>(brightness);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = image.row(y);
        const float* p = plane_.data() + static_cast<std::ptrdiff_t>(y) * n;
        for (int x = 0; x < w; ++x) {
            float r = p[x * 3], g = p[x * 3 + 1], b = p[x * 3 + 2];
            float lum = 0.2125f * r + 0.7154f * g + 0.0721f * b;
            auto grade = [&](float c) {
                float v = lum + (c - lum) * sat + bright;
                int i = static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 4095.0f + 0.5f);
                return static_cast<std::uint32_t>(cv.toSrgb[static_cast<std::size_t>(i)]);
            };
            row[x] = 0xFF000000u | grade(r) << 16 | grade(g) << 8 | grade(b);
        }
    }
}

// Built for AVX2 as well, picked at load time where the processor has it.
__attribute__((target_clones("avx2", "default")))
void toYuv420(const PixelView& in, std::uint8_t* const planes[3], const int strides[3]) {
    const int w = in.width, h = in.height;
    // Integer BT.709 limited-range coefficients, in 256ths.
    for (int y = 0; y < h; y += 2) {
        const auto* r0 = reinterpret_cast<const std::uint8_t*>(in.row(y));
        const auto* r1 = reinterpret_cast<const std::uint8_t*>(in.row(std::min(y + 1, h - 1)));
        std::uint8_t* y0 = planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0];
        std::uint8_t* y1 = y + 1 < h ? y0 + strides[0] : y0;
        std::uint8_t* u = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * strides[1];
        std::uint8_t* v = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * strides[2];
        for (int x = 0; x < w; ++x) {
            const int b0 = r0[4 * x], g0 = r0[4 * x + 1], red0 = r0[4 * x + 2];
            const int b1 = r1[4 * x], g1 = r1[4 * x + 1], red1 = r1[4 * x + 2];
            y0[x] = static_cast<std::uint8_t>(((47 * red0 + 157 * g0 + 16 * b0 + 128) >> 8) + 16);
            y1[x] = static_cast<std::uint8_t>(((47 * red1 + 157 * g1 + 16 * b1 + 128) >> 8) + 16);
        }
        for (int x = 0; x < w / 2; ++x) {
            const int r = r0[8 * x + 2] + r0[8 * x + 6] + r1[8 * x + 2] + r1[8 * x + 6];
            const int g = r0[8 * x + 1] + r0[8 * x + 5] + r1[8 * x + 1] + r1[8 * x + 5];
            const int b = r0[8 * x] + r0[8 * x + 4] + r1[8 * x] + r1[8 * x + 4];
            u[x] = static_cast<std::uint8_t>(((-26 * r - 87 * g + 112 * b + 512) >> 10) + 128);
            v[x] = static_cast<std::uint8_t>(((112 * r - 102 * g - 10 * b + 512) >> 10) + 128);
        }
        if (w % 2) {
            const int x = w - 1;
            const int r = 2 * (r0[4 * x + 2] + r1[4 * x + 2]), g = 2 * (r0[4 * x + 1] + r1[4 * x + 1]),
                      b = 2 * (r0[4 * x] + r1[4 * x]);
            u[x / 2] = static_cast<std::uint8_t>(((-26 * r - 87 * g + 112 * b + 512) >> 10) + 128);
            v[x / 2] = static_cast<std::uint8_t>(((112 * r - 102 * g - 10 * b + 512) >> 10) + 128);
        }
    }
}

void Backdrop::enlarge4(const PixelView& small, PixelView out, int skipFrom, int skipTo) {
    const int sw = small.width, sh = small.height;
    if (sw <= 0 || sh <= 0 || out.width <= 0 || out.height <= 0) return;
    // Output pixel X samples the small image at (X + 0.5) / 4 − 0.5, so each
    // small pixel i gives four outputs from i−1, i, i+1 with weights in
    // eighths that repeat: (3,5) (1,7) (7,1) (5,3).
    const int wideCount = sw * 16;  // four outputs of four channels per small pixel
    const int rowsUsed = std::min(sh, out.height / 4 + 2);
    wide_.resize(static_cast<std::size_t>(wideCount) * static_cast<std::size_t>(rowsUsed));
    std::vector<bool> needed(static_cast<std::size_t>(rowsUsed), false);
    auto source = [&](int y, int k) { return std::clamp(y / 4 + (y % 4 < 2 ? -1 : 0) + k, 0, sh - 1); };
    for (int y = 0; y < out.height; ++y) {
        if (y >= skipFrom && y < skipTo) continue;
        for (int k = 0; k < 2; ++k) needed[static_cast<std::size_t>(std::min(source(y, k), rowsUsed - 1))] = true;
    }
    for (int y = 0; y < rowsUsed; ++y) {
        if (!needed[static_cast<std::size_t>(y)]) continue;
        const auto* s = reinterpret_cast<const std::uint8_t*>(small.row(y));
        std::uint16_t* d = wide_.data() + static_cast<std::ptrdiff_t>(y) * wideCount;
        for (int i = 0; i < sw; ++i) {
            const std::uint8_t* l = s + 4 * std::max(i - 1, 0);
            const std::uint8_t* c = s + 4 * i;
            const std::uint8_t* r = s + 4 * std::min(i + 1, sw - 1);
            std::uint16_t* o = d + 16 * i;
            for (int ch = 0; ch < 4; ++ch) {
                o[ch] = static_cast<std::uint16_t>(3 * l[ch] + 5 * c[ch]);
                o[4 + ch] = static_cast<std::uint16_t>(l[ch] + 7 * c[ch]);
                o[8 + ch] = static_cast<std::uint16_t>(7 * c[ch] + r[ch]);
                o[12 + ch] = static_cast<std::uint16_t>(5 * c[ch] + 3 * r[ch]);
            }
        }
    }
    static constexpr int weightA[4] = {3, 1, 7, 5};
    const int bytes = out.width * 4;
    for (int y = 0; y < out.height; ++y) {
        if (y >= skipFrom && y < skipTo) continue;
        const std::uint16_t wa = static_cast<std::uint16_t>(weightA[y % 4]), wb = static_cast<std::uint16_t>(8 - wa);
        const std::uint16_t* ra = wide_.data() + static_cast<std::ptrdiff_t>(std::min(source(y, 0), rowsUsed - 1)) * wideCount;
        const std::uint16_t* rb = wide_.data() + static_cast<std::ptrdiff_t>(std::min(source(y, 1), rowsUsed - 1)) * wideCount;
        blendRows(ra, rb, wa, wb, reinterpret_cast<std::uint8_t*>(out.row(y)), bytes);
    }
}

}  // namespace orvana
