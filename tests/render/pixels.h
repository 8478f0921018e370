// Small helpers for render tests: an image surface with a known
// background, pixel reads and the bounds of "ink" matching a test.
// Render tests compare regions and colours with a tolerance, never whole
// images, because anti-aliasing differs between library versions.
#pragma once

#include "model/caption.h"
#include "model/geometry.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace orvana::testing {

inline bool near(const RGBA& a, const RGBA& b, double tolerance = 0.03) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// `top` at opacity `alpha` over an opaque `bottom`.
inline RGBA over(const RGBA& top, double alpha, const RGBA& bottom) {
    return {top.r * alpha + bottom.r * (1 - alpha), top.g * alpha + bottom.g * (1 - alpha),
            top.b * alpha + bottom.b * (1 - alpha), 1};
}

struct Ink {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive bounds
    long count = 0;
    [[nodiscard]] bool empty() const { return count == 0; }
    [[nodiscard]] int width() const { return x1 - x0 + 1; }
    [[nodiscard]] int height() const { return y1 - y0 + 1; }
};

class Canvas {
public:
    explicit Canvas(int width, int height, RGBA background = {0.5, 0.5, 0.5, 1})
        : w_(width), h_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr_(cairo_create(surface_)) {
        cairo_set_source_rgba(cr_, background.r, background.g, background.b, background.a);
        cairo_paint(cr_);
        cairo_surface_flush(surface_);
        background_ = at(0, 0);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    [[nodiscard]] cairo_t* cr() const { return cr_; }
    [[nodiscard]] Size size() const { return {static_cast<double>(w_), static_cast<double>(h_)}; }
    [[nodiscard]] const RGBA& background() const { return background_; }

    // The colour at a pixel, not premultiplied.
    [[nodiscard]] RGBA at(int x, int y) const {
        cairo_surface_flush(surface_);
        return pixel(x, y);
    }
    [[nodiscard]] RGBA at(double x, double y) const {
        return at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }

    // Bounds and number of pixels in `region` (whole canvas by default)
    // for which `test` holds.
    [[nodiscard]] Ink ink(const std::function<bool(const RGBA&)>& test, Rect region = {}) const {
        if (region.width <= 0) region = {0, 0, static_cast<double>(w_), static_cast<double>(h_)};
        int x0 = std::max(0, static_cast<int>(region.minX())), y0 = std::max(0, static_cast<int>(region.minY()));
        int x1 = std::min(w_, static_cast<int>(std::ceil(region.maxX())));
        int y1 = std::min(h_, static_cast<int>(std::ceil(region.maxY())));
        Ink ink{w_, h_, -1, -1, 0};
        cairo_surface_flush(surface_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(pixel(x, y))) {
                    ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
                    ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
                    ++ink.count;
                }
        return ink;
    }
    // Pixels that differ from the background.
    [[nodiscard]] Ink changed(Rect region = {}) const {
        return ink([&](const RGBA& c) { return !near(c, background_, 0.01); }, region);
    }

private:
    [[nodiscard]] RGBA pixel(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(y) *
                                                                        cairo_image_surface_get_stride(surface_);
        std::uint32_t px;
        std::memcpy(&px, row + 4 * x, 4);
        double a = ((px >> 24) & 0xff) / 255.0;
        auto channel = [&](int shift) { return a > 0 ? ((px >> shift) & 0xff) / 255.0 / a : 0.0; };
        return {channel(16), channel(8), channel(0), a};
    }

    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    RGBA background_;
};

}  // namespace orvana::testing
