/*
 * Checks the shadow blur on an 8-bit alpha mask by blurring a hard vertical edge in place and
 * comparing pixels on both sides with the exact Gaussian result. It also bounds the blur's reach
 * and checks inputs that must change nothing.
 */
#include "render/blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace orvana;

namespace {
// An opaque left half next to a transparent right half, 160 × 80.
std::vector<std::uint8_t> edge(int width, int height, int stride) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) image[static_cast<std::size_t>(y * stride + x)] = 255;
    return image;
}
}  // namespace

TEST(ShadowBlur, SoftensAnEdgeLikeAGaussian) {
    // The stride is 4 bytes wider than the row, so code that confuses the two reads the wrong
    // pixels.
    const int w = 160, h = 80, stride = 164;
    for (double sigma : {2.0, 5.0, 12.0}) {
        auto image = edge(w, h, stride);
        ShadowBlur::blurAlpha(image.data(), w, h, stride, sigma);
        // Pixel k to the right of the edge has its centre k + 0.5 away.
        auto at = [&](int k) { return image[static_cast<std::size_t>(h / 2 * stride + w / 2 + k)] / 255.0; };
        // A hard edge blurred by a Gaussian follows its tail integral: with sigma 2, the first
        // pixel outside is 0.5 away and should be about 0.40.
        auto tail = [&](double d) { return 0.5 * std::erfc(d / (sigma * std::sqrt(2.0))); };
        for (int k : {0, static_cast<int>(sigma), static_cast<int>(2 * sigma)}) {
            EXPECT_NEAR(at(k), tail(k + 0.5), 0.04) << "sigma " << sigma << ", pixel " << k << " outside";
            EXPECT_NEAR(at(-1 - k), 1 - tail(k + 0.5), 0.04) << "sigma " << sigma << ", pixel " << k << " inside";
        }
        // The last column is 79.5 pixels from the edge, while the reach for sigma 12 may be at
        // most 43.
        EXPECT_EQ(image[static_cast<std::size_t>(h / 2 * stride + w - 1)], 0) << "nothing beyond the reach";
        EXPECT_LE(ShadowBlur::reach(sigma), static_cast<int>(std::ceil(3.5 * sigma)) + 1);
        EXPECT_GE(ShadowBlur::reach(sigma), static_cast<int>(2.5 * sigma));
    }
}

TEST(ShadowBlur, TinyOrOddSigmaLeavesTheMaskAlone) {
    const int w = 20, h = 10, stride = 20;
    auto original = edge(w, h, stride);
    // NaN fails every ordered comparison, so a plain "sigma < limit" test would let it through.
    for (double sigma : {0.0, 0.3, -4.0, std::nan("")}) {
        auto image = original;
        ShadowBlur::blurAlpha(image.data(), w, h, stride, sigma);
        EXPECT_EQ(image, original) << sigma;
    }
    ShadowBlur::blurAlpha(nullptr, 0, 0, 0, 3);  // an empty mask is fine
}
