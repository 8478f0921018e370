/*
 * Draws colours, video pictures, enlarged backdrops and caption strips straight into the planes of
 * a 4:2:0 picture, with no full-size BGRA picture in between. Plain fills and the backdrop turn
 * BGRA into YUV through one integer conversion, and the backdrop is converted while still small,
 * then enlarged plane by plane. A video picture skips RGB: it is scaled into scratch planes and
 * copied from there in its final orientation. Caption strips are blended over what the planes
 * already hold, so they must come after the layers beneath them. The placer and the enlarger keep
 * their buffers between calls, so one object must not serve two threads at once.
 */
#include "render/yuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/macros.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvana {

namespace {

int clampIndex(long v, int n) { return static_cast<int>(std::clamp<long>(v, 0, n - 1)); }

// d = (a × wa + b × wb + round) >> shift over `n` samples: one output row
// from two horizontally enlarged rows.
__attribute__((target_clones("avx2", "default")))
void blendRows(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t wa, std::uint16_t wb, std::uint8_t* d,
               int n, int shift) {
    // Half the divisor, so that the shift rounds to nearest. The largest case with f = 4 is 255 ×
    // 64 + 32 = 16352, which shifted by 6 is 255, so no clamp is needed.
    const int round = 1 << (shift - 1);
    for (int i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb + round) >> shift);
}

// Enlarges one plane `f`× (4 or 2) with bilinear filtering, sample centres
// aligned and edges clamped, into `out` (ow × oh, possibly smaller than
// f× the source); output rows for which `skip(row)` holds are left alone.
template <class Skip>
void enlargePlane(const std::uint8_t* s, int sw, int sh, int f, std::uint8_t* out, int ow, int oh, int ostride,
                  std::vector<std::uint16_t>& wide, Skip skip) {
    // Output X samples the source at (X + 0.5) / f − 0.5. With f = 4 the
    // weights of (i−1, i) or (i, i+1) repeat in eighths: (3,5) (1,7) (7,1)
    // (5,3); with f = 2 in quarters: (1,3) (3,1).
    static constexpr int weights4[4] = {3, 1, 7, 5};
    static constexpr int weights2[2] = {1, 3};
    // The table holds the weight of the first sample of each pair, out of `whole`. It serves both
    // directions: by column within a source sample, and by `y % f` for rows.
    const int* weightA = f == 4 ? weights4 : weights2;
    const int whole = f == 4 ? 8 : 4;
    const int wideCount = sw * f;
    wide.resize(static_cast<std::size_t>(wideCount) * static_cast<std::size_t>(sh));
    // The upper (k = 0) or lower (k = 1) source row for output row y. With f = 4, row 5 lies at
    // 5.5 / 4 − 0.5 = 0.875: it is in the first half of source row 1, so the pair is rows 0 and 1,
    // weighted 1 and 7. Clamping makes both the same row at the top and bottom edges.
    auto source = [&](int y, int k) { return std::clamp(y / f + (y % f < f / 2 ? -1 : 0) + k, 0, sh - 1); };
    // Only source rows that some unskipped output row reads are widened. The others keep stale
    // data from an earlier call in `wide`, so this pass and the blending pass below must use the
    // same `skip` and `source`.
    std::vector<bool> needed(static_cast<std::size_t>(sh), false);
    for (int y = 0; y < oh; ++y) {
        if (skip(y)) continue;
        needed[static_cast<std::size_t>(source(y, 0))] = true;
        needed[static_cast<std::size_t>(source(y, 1))] = true;
    }
    for (int y = 0; y < sh; ++y) {
        if (!needed[static_cast<std::size_t>(y)]) continue;
        const std::uint8_t* r = s + static_cast<std::ptrdiff_t>(y) * sw;
        std::uint16_t* d = wide.data() + static_cast<std::ptrdiff_t>(y) * wideCount;
        for (int i = 0; i < sw; ++i) {
            const int l = r[std::max(i - 1, 0)], c = r[i], rr = r[std::min(i + 1, sw - 1)];
            std::uint16_t* o = d + f * i;
            for (int k = 0; k < f; ++k) {
                const int wa = weightA[k];
                // The first half of the outputs lies left of the sample's centre and mixes in the
                // left neighbour, the second half the right one. The sums stay unnormalised, at
                // most 255 × 8 = 2040, so the only rounding happens once, after the vertical
                // blend.
                o[k] = static_cast<std::uint16_t>(k < f / 2 ? wa * l + (whole - wa) * c : wa * c + (whole - wa) * rr);
            }
        }
    }
    // Both passes scale by `whole`, so the total is 8 × 8 = 64 or 4 × 4 = 16, hence shifts of 6
    // and 4.
    const int shift = f == 4 ? 6 : 4;
    const int n = std::min(ow, wideCount);
    for (int y = 0; y < oh; ++y) {
        if (skip(y)) continue;
        const std::uint16_t wa = static_cast<std::uint16_t>(weightA[y % f]);
        const std::uint16_t wb = static_cast<std::uint16_t>(whole - wa);
        const std::uint16_t* ra = wide.data() + static_cast<std::ptrdiff_t>(source(y, 0)) * wideCount;
        const std::uint16_t* rb = wide.data() + static_cast<std::ptrdiff_t>(source(y, 1)) * wideCount;
        std::uint8_t* d = out + static_cast<std::ptrdiff_t>(y) * ostride;
        blendRows(ra, rb, wa, wb, d, n, shift);
        // An output wider than the enlarged source repeats its last sample; rows past the end get
        // the same treatment from the clamp in `source`.
        if (n < ow) std::memset(d + n, d[n - 1], static_cast<std::size_t>(ow - n));
    }
}

}  // namespace

// Alpha is ignored, so a premultiplied pixel comes out as if laid over black. The luma weights add
// up to 220, which takes white to ((220 × 255 + 128) >> 8) + 16 = 235 and black to 16.
YuvPixel yuvOf(std::uint32_t px) {
    const int b = static_cast<int>(px & 0xFF), g = static_cast<int>((px >> 8) & 0xFF),
              r = static_cast<int>((px >> 16) & 0xFF);
    // toYuv420's integer BT.709 limited-range coefficients, for one pixel.
    return {static_cast<std::uint8_t>(((47 * r + 157 * g + 16 * b + 128) >> 8) + 16),
            static_cast<std::uint8_t>(((-26 * r - 87 * g + 112 * b + 128) >> 8) + 128),
            static_cast<std::uint8_t>(((112 * r - 102 * g - 10 * b + 128) >> 8) + 128)};
}

void fill(YuvView out, double r, double g, double b, double a) {
    std::uint32_t px = 0;
    // Going through the BGRA fill on a single pixel gives the colour the same premultiplication
    // and rounding as a BGRA picture would get.
    fill(PixelView{reinterpret_cast<std::uint8_t*>(&px), 1, 1, 4}, r, g, b, a);
    const YuvPixel c = yuvOf(px);
    const std::uint8_t values[3] = {c.y, c.u, c.v};
    for (int i = 0; i < 3; ++i) {
        const int w = i == 0 ? out.width : (out.width + 1) / 2, h = i == 0 ? out.height : (out.height + 1) / 2;
        for (int y = 0; y < h; ++y)
            std::memset(out.planes[i] + static_cast<std::ptrdiff_t>(y) * out.strides[i], values[i], static_cast<std::size_t>(w));
    }
}

bool placesAsYuv(const AVFrame& src) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src.format));
    // Formats with fewer than three components, such as grey, have no chroma planes to scale from.
    if (!desc || desc->nb_components < 3) return false;
    if (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_BITSTREAM |
                       AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_FLOAT))
        return false;
    // libswscale keeps the matrix from YUV to YUV, so only BT.709 video
    // goes straight; the rest is converted through RGB with its own matrix.
    return src.colorspace == AVCOL_SPC_BT709 || (src.colorspace == AVCOL_SPC_UNSPECIFIED && src.height >= 720);
}

YuvPlacer::YuvPlacer() = default;
YuvPlacer::~YuvPlacer() { sws_freeContext(sws_); }

// Scales the visible part to its final size first, then copies samples with any turn or mirroring
// applied. It overwrites without blending, and leaves `out` untouched when there is nothing to
// place or no scaler can be made.
void YuvPlacer::place(YuvView out, const AVFrame& src, Orientation o, Rect rect) {
    const auto m = placement(src, o, rect, out.width, out.height);
    if (!m) return;
    const int tw = m->tw, th = m->th;

    // Scaled into 4:2:0 scratch planes, in stored orientation.
    const int cw = (tw + 1) / 2, ch = (th + 1) / 2;
    // Strides are rounded up to multiples of 64 for the scaler's vector code: a width of 100 gives
    // 128 for luma and, from 50, 64 for chroma.
    const int ls[3] = {FFALIGN(tw, 64), FFALIGN(cw, 64), FFALIGN(cw, 64)};
    const std::size_t sizes[3] = {static_cast<std::size_t>(ls[0]) * th, static_cast<std::size_t>(ls[1]) * ch,
                                  static_cast<std::size_t>(ls[2]) * ch};
    scratch_.resize(sizes[0] + sizes[1] + sizes[2] + 64);
    std::uint8_t* dst[4] = {scratch_.data(), scratch_.data() + sizes[0], scratch_.data() + sizes[0] + sizes[1], nullptr};
    int dstStride[4] = {ls[0], ls[1], ls[2], 0};
    const int sw = m->x1 - m->x0, sh = m->y1 - m->y0;
    const int flags = tw < sw ? SWS_AREA : SWS_BICUBIC;
    // This returns the same context while the sizes, format and flags stay the same, and otherwise
    // frees it and makes another. The result must therefore replace `sws_`, even when it is null.
    sws_ = sws_getCachedContext(sws_, sw, sh, static_cast<AVPixelFormat>(src.format), tw, th, AV_PIX_FMT_YUV420P,
                                flags, nullptr, nullptr, nullptr);
    if (!sws_) return;
    const int* coeffs = sws_getCoefficients(SWS_CS_ITU709);
    // Set for each picture, because the source's range can change while the cached context stays.
    // Equal coefficients on both sides keep the matrix; the output range 0 is limited, and 1 << 16
    // is neutral contrast and saturation in 16.16 fixed point.
    sws_setColorspaceDetails(sws_, coeffs, fullRange(src), coeffs, 0, 0, 1 << 16, 1 << 16);
    sws_scale(sws_, m->planes, m->strides, 0, sh, dst, dstStride);

    // Each output sample takes the scratch sample under its centre; a
    // chroma sample's centre is that of its 2×2 pixels.
    const bool swap = m->swap;
    // Works out the source index of each column and row once, then copies. Chroma sample 3 has its
    // centre at 3.5 × 2 = 7 canvas pixels, which is mapped in pixels and then halved to a scratch
    // sample. With `swap`, output columns walk down scratch rows, so the two clamping limits trade
    // places.
    auto copy = [&](int plane, int ox0, int ox1, int oy0, int oy1, int pw, int ph) {
        const double f = plane == 0 ? 1 : 2;  // canvas pixels per sample
        std::vector<int> cols(static_cast<std::size_t>(ox1 - ox0)), rows(static_cast<std::size_t>(oy1 - oy0));
        for (int x = ox0; x < ox1; ++x)
            cols[static_cast<std::size_t>(x - ox0)] =
                clampIndex(std::lround(std::floor(m->across((x + 0.5) * f) / f)), swap ? ph : pw);
        for (int y = oy0; y < oy1; ++y)
            rows[static_cast<std::size_t>(y - oy0)] =
                clampIndex(std::lround(std::floor(m->down((y + 0.5) * f) / f)), swap ? pw : ph);
        const std::uint8_t* t = dst[plane];
        const int ts = dstStride[plane];
        const int n = ox1 - ox0;
        // Ends that are n − 1 apart mean consecutive columns, which can be copied as one block. A
        // mirrored picture counts downwards and fails this test.
        const bool runs = !swap && cols[static_cast<std::size_t>(n - 1)] - cols[0] == n - 1;
        for (int y = oy0; y < oy1; ++y) {
            std::uint8_t* d = out.planes[plane] + static_cast<std::ptrdiff_t>(y) * out.strides[plane] + ox0;
            const int r = rows[static_cast<std::size_t>(y - oy0)];
            if (!swap) {
                const std::uint8_t* row = t + static_cast<std::ptrdiff_t>(r) * ts;
                if (runs) std::memcpy(d, row + cols[0], static_cast<std::size_t>(n));
                else
                    for (int i = 0; i < n; ++i) d[i] = row[cols[static_cast<std::size_t>(i)]];
            } else {
                for (int i = 0; i < n; ++i) d[i] = t[static_cast<std::ptrdiff_t>(cols[static_cast<std::size_t>(i)]) * ts + r];
            }
        }
    };
    copy(0, m->px0, m->px1, m->py0, m->py1, tw, th);
    // Rounds outwards, so a chroma sample only partly under the picture is replaced too: pixels 3
    // to 8 (end excluded) take chroma samples 1 to 4 (end excluded).
    const int cx0 = m->px0 / 2, cx1 = std::min((m->px1 + 1) / 2, (out.width + 1) / 2);
    const int cy0 = m->py0 / 2, cy1 = std::min((m->py1 + 1) / 2, (out.height + 1) / 2);
    copy(1, cx0, cx1, cy0, cy1, cw, ch);
    copy(2, cx0, cx1, cy0, cy1, cw, ch);
}

void YuvEnlarger::enlarge4(const PixelView& small, YuvView out, int skipFrom, int skipTo) {
    const int sw = small.width, sh = small.height;
    if (sw <= 0 || sh <= 0 || out.width <= 0 || out.height <= 0) return;
    const std::size_t n = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh);
    y_.resize(n);
    u_.resize(n);
    v_.resize(n);
    for (int y = 0; y < sh; ++y) {
        const std::uint32_t* row = small.row(y);
        for (int x = 0; x < sw; ++x) {
            const YuvPixel c = yuvOf(row[x]);
            const std::size_t i = static_cast<std::size_t>(y) * sw + x;
            y_[i] = c.y;
            u_[i] = c.u;
            v_[i] = c.v;
        }
    }
    enlargePlane(y_.data(), sw, sh, 4, out.planes[0], out.width, out.height, out.strides[0], wide_,
                 [&](int y) { return y >= skipFrom && y < skipTo; });
    // The chroma sample of rows 2j and 2j+1 is needed unless both are skipped.
    auto chromaSkip = [&](int j) { return 2 * j >= skipFrom && 2 * j + 1 < skipTo; };
    const int cw = (out.width + 1) / 2, ch = (out.height + 1) / 2;
    enlargePlane(u_.data(), sw, sh, 2, out.planes[1], cw, ch, out.strides[1], wide_, chromaSkip);
    enlargePlane(v_.data(), sw, sh, 2, out.planes[2], cw, ch, out.strides[2], wide_, chromaSkip);
}

void blendOver(const PixelView& strip, int top, YuvView out) {
    const int w = std::min(strip.width, out.width);
    // Rows go in pairs that share one chroma row. This is why `top` must be even: from an odd one,
    // a pair would straddle two chroma rows.
    for (int y = 0; y < strip.height; y += 2) {
        const int cy = top + y;
        if (cy < 0 || cy >= out.height) continue;
        const bool second = y + 1 < strip.height && cy + 1 < out.height;
        const std::uint32_t* r0 = strip.row(y);
        const std::uint32_t* r1 = second ? strip.row(y + 1) : nullptr;
        std::uint8_t* y0 = out.planes[0] + static_cast<std::ptrdiff_t>(cy) * out.strides[0];
        std::uint8_t* y1 = y0 + out.strides[0];
        std::uint8_t* u = out.planes[1] + static_cast<std::ptrdiff_t>(cy / 2) * out.strides[1];
        std::uint8_t* v = out.planes[2] + static_cast<std::ptrdiff_t>(cy / 2) * out.strides[2];
        auto luma = [](std::uint8_t& d, std::uint32_t px) {
            const int a = static_cast<int>(px >> 24), r = static_cast<int>((px >> 16) & 0xFF),
                      g = static_cast<int>((px >> 8) & 0xFF), b = static_cast<int>(px & 0xFF);
            // The strip's colour is already multiplied by its alpha, so only the picture and the
            // offset of 16 are weighted here. Opaque white gives 16 + 219 = 235 whatever lies
            // beneath.
            const int under = (d * (255 - a) + 16 * a + 127) / 255;
            d = static_cast<std::uint8_t>(std::clamp(under + ((47 * r + 157 * g + 16 * b + 128) >> 8), 0, 255));
        };
        for (int x = 0; x < w; x += 2) {
            const bool right = x + 1 < w;
            // Pixels beyond the right or bottom edge count as transparent, so `y1` is never
            // written without a second row.
            const std::uint32_t p[4] = {r0[x], right ? r0[x + 1] : 0u, r1 ? r1[x] : 0u, r1 && right ? r1[x + 1] : 0u};
            if ((p[0] | p[1] | p[2] | p[3]) == 0) continue;
            int as = 0, rs = 0, gs = 0, bs = 0;
            for (std::uint32_t px : p) {
                as += static_cast<int>(px >> 24);
                rs += static_cast<int>((px >> 16) & 0xFF);
                gs += static_cast<int>((px >> 8) & 0xFF);
                bs += static_cast<int>(px & 0xFF);
            }
            if (p[0]) luma(y0[x], p[0]);
            if (p[1]) luma(y0[x + 1], p[1]);
            if (p[2]) luma(y1[x], p[2]);
            if (p[3]) luma(y1[x + 1], p[3]);
            // Chroma of the 2×2 block: its premultiplied colour over what lies
            // under it, by the block's mean coverage.
            const int cover = 4 * 255;
            std::uint8_t& cu = u[x / 2];
            std::uint8_t& cv = v[x / 2];
            // `as` runs to 4 × 255. With two opaque pixels of four over a chroma of 100, this is
            // (100 × 510 + 128 × 510 + 510) / 1020 = 114, halfway to neutral before the colour is
            // added.
            const int underU = (cu * (cover - as) + 128 * as + cover / 2) / cover;
            const int underV = (cv * (cover - as) + 128 * as + cover / 2) / cover;
            // The sums cover four pixels, so the shift is 10 instead of 8: it divides by 4 as well
            // as by 256.
            cu = static_cast<std::uint8_t>(std::clamp(underU + ((-26 * rs - 87 * gs + 112 * bs + 512) >> 10), 0, 255));
            cv = static_cast<std::uint8_t>(std::clamp(underV + ((112 * rs - 102 * gs - 10 * bs + 512) >> 10), 0, 255));
        }
    }
}

}  // namespace orvana
