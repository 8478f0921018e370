// Soft shadows. Cairo has no shadow blur, so a shadow is drawn by rendering
// the shape's coverage into an 8-bit alpha mask, blurring the mask, and
// painting the shadow colour through it. Three box blurs in a row come
// within a few percent of a Gaussian and cost the same for any radius.
#pragma once

#include <array>
#include <cstdint>

namespace orvana::ShadowBlur {

// Blurs an 8-bit alpha image in place with a Gaussian of about `sigma`
// pixels; outside the image counts as transparent. `stride` is the bytes per
// row. Does nothing for sigma below 0.5 pixel or an empty image.
void blurAlpha(std::uint8_t* data, int width, int height, int stride, double sigma);

// Radii of three successive box blurs whose combination has the variance
// of a Gaussian of `sigma` (boxes of two neighbouring odd widths).
[[nodiscard]] std::array<int, 3> boxRadii(double sigma);

// How far a blur of `sigma` spreads beyond the shape, in whole pixels.
[[nodiscard]] int reach(double sigma);

}  // namespace orvana::ShadowBlur
