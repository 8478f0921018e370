/*
 * Approximates a Gaussian blur of an 8-bit plane, in place, with three box averages along the rows
 * and then three down the columns. The radii are derived once from sigma and serve both
 * directions. Each pass keeps a running sum, so its cost per pixel does not grow with the radius.
 * Passes alternate between the plane and a scratch copy of the same layout, because a pass still
 * needs input it would already have overwritten.
 */
#include "render/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvana::ShadowBlur {

namespace {

// One horizontal box pass of radius r from `in` to `out` (rows of width w).
void boxRow(const std::uint8_t* in, std::uint8_t* out, int w, int r) {
    const std::uint32_t div = static_cast<std::uint32_t>(2 * r + 1);
    // Division by the box width becomes a multiplication by a 24-bit fixed-point reciprocal, with
    // 2^23 added to round. For r = 1 a lone 255 gives 255 * 5592405, which comes out as 85. The
    // product cannot exceed 255 * 2^24, so it fits in 32 bits.
    const std::uint32_t inv = (1u << 24) / div;
    std::uint32_t sum = 0;
    // Primes the window with the r pixels right of the edge; the loop adds the next before each
    // output. Pixels outside the row count as zero, yet the divisor stays 2r + 1, so coverage
    // fades at the borders.
    for (int x = 0; x < std::min(r, w); ++x) sum += in[x];
    for (int x = 0; x < w; ++x) {
        if (x + r < w) sum += in[x + r];
        if (x - r - 1 >= 0) sum -= in[x - r - 1];
        out[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>((sum * inv + (1u << 23)) >> 24, 255));
    }
}

// One vertical box pass: running sums per column, walking rows in order so
// memory is read sequentially.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int w, int h, int stride, int r,
                std::vector<std::uint32_t>& sums) {
    const std::uint32_t div = static_cast<std::uint32_t>(2 * r + 1);
    const std::uint32_t inv = (1u << 24) / div;
    // The caller reuses `sums` for three passes, so each must start from zero. It needs at least w
    // elements.
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = 0; y < std::min(r, h); ++y) {
        const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        if (y + r < h) {
            const std::uint8_t* add = in + static_cast<std::ptrdiff_t>(y + r) * stride;
            for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += add[x];
        }
        if (y - r - 1 >= 0) {
            const std::uint8_t* sub = in + static_cast<std::ptrdiff_t>(y - r - 1) * stride;
            for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] -= sub[x];
        }
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x)
            o[x] = static_cast<std::uint8_t>(
                std::min<std::uint32_t>((sums[static_cast<std::size_t>(x)] * inv + (1u << 23)) >> 24, 255));
    }
}

}  // namespace

std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    // Box widths must be odd to stay centred, so the ideal width is bracketed by odd wl and wl +
    // 2, and the first m passes take the smaller. For sigma 2 the ideal is 4.12, giving widths 3
    // and 5 with m = 2, hence radii 1, 1, 2.
    double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    long m = std::lround(mIdeal);
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[static_cast<std::size_t>(i)] = ((i < m ? wl : wu) - 1) / 2;
    return radii;
}

int reach(double sigma) {
    // Uses the same threshold as blurAlpha, and the negated test also catches NaN. For sigma 2 the
    // result is 1 + 1 + 2 + 1 = 5.
    if (!(sigma >= 0.5)) return 0;
    auto radii = boxRadii(sigma);
    return radii[0] + radii[1] + radii[2] + 1;
}

void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma) {
    if (!(sigma >= 0.5) || !std::isfinite(sigma) || width <= 0 || height <= 0) return;
    // A sum of 2r+1 bytes must not overflow the fixed-point division.
    sigma = std::min(sigma, 4000.0);
    auto radii = boxRadii(sigma);
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* t = tmp.data() + static_cast<std::ptrdiff_t>(y) * stride;
        boxRow(row, t, width, radii[0]);
        boxRow(t, row, width, radii[1]);
        boxRow(row, t, width, radii[2]);
        // The third pass ends in the scratch row, so it is copied back before the column passes
        // read `data`. Only `width` bytes are copied, leaving the padding up to `stride`
        // untouched.
        std::memcpy(row, t, static_cast<std::size_t>(width));
    }
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width));
    boxColumns(data, tmp.data(), width, height, stride, radii[0], sums);
    boxColumns(tmp.data(), data, width, height, stride, radii[1], sums);
    boxColumns(data, tmp.data(), width, height, stride, radii[2], sums);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, tmp.data() + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(width));
}

}  // namespace orvana::ShadowBlur
