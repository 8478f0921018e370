#include "render/reframe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvana::Reframe {

namespace {

constexpr double wideRatio = 1.7777777777777777;

// Even, at most 8192, at least 2. NaN and negative lengths end up at 2.
double evenSide(double v) {
    double even = 2 * std::round(std::min(v, 8192.0) / 2);
    return even >= 2 ? even : 2;
}

}  // namespace

Size canvasSize(Aspect aspect, double s, Size source) {
    Size raw;
    switch (aspect) {
    case Aspect::vertical: raw = {s, s / 0.5625}; break;
    case Aspect::square: raw = {s, s}; break;
    case Aspect::portrait: raw = {s, s / 0.8}; break;
    case Aspect::wide: raw = {s * wideRatio, s}; break;
    case Aspect::original:
        if (source.width > 0 && source.height > 0 && std::isfinite(source.width) && std::isfinite(source.height)) {
            double r = source.width / source.height;
            raw = r >= 1 ? Size{r * s, s} : Size{s, s / r};
        } else {
            raw = {wideRatio * s, s};
        }
        break;
    }
    return {evenSide(raw.width), evenSide(raw.height)};
}

Rect videoRect(Size source, Size canvas, FillMode mode, double centreX) {
    if (!(source.width > 0) || !(source.height > 0)) return {0, 0, canvas.width, canvas.height};
    double sx = canvas.width / source.width;
    double sy = canvas.height / source.height;
    double scale = mode == FillMode::fill ? std::max(sx, sy) : std::min(sx, sy);
    double w = source.width * scale, h = source.height * scale;
    double x = (canvas.width - w) / 2;
    if (mode == FillMode::fill && w > canvas.width && std::isfinite(centreX) && centreX != 0.5)
        x = std::clamp(canvas.width / 2 - std::clamp(centreX, 0.0, 1.0) * w, canvas.width - w, 0.0);
    return {x, (canvas.height - h) / 2, w, h};
}

Orientation orientation(const AffineTransform& t) {
    double turns = std::atan2(t.b, t.a) / (std::numbers::pi / 2);
    long k = std::isfinite(turns) ? std::lround(turns) : 0;  // halves away from zero
    bool mirrored = t.b * t.c > t.a * t.d;
    // A mirrored transform is a quarter-turn count times a flip of y, while
    // each mirrored orientation is a turn times a flip of x: half a turn
    // apart. (A plain left–right flip is up-mirrored, not down-mirrored.)
    long r = (((k + (mirrored ? 2 : 0)) % 4) + 4) % 4;
    switch (r) {
    case 1: return mirrored ? Orientation::rightMirrored : Orientation::right;
    case 2: return mirrored ? Orientation::downMirrored : Orientation::down;
    case 3: return mirrored ? Orientation::leftMirrored : Orientation::left;
    default: return mirrored ? Orientation::upMirrored : Orientation::up;
    }
}

}  // namespace orvana::Reframe
