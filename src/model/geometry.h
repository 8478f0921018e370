// Plain 2-D geometry in pixels or points: sizes, rectangles and affine
// transforms, shared by the video pipeline (source facts) and the renderer
// (canvas and placement). Rectangles have their origin at the top left
// unless a function says otherwise.
#pragma once

#include <algorithm>
#include <cmath>

namespace orvana {

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    [[nodiscard]] double minX() const { return x; }
    [[nodiscard]] double minY() const { return y; }
    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double maxY() const { return y + height; }
    [[nodiscard]] double midX() const { return x + width / 2; }
    [[nodiscard]] double midY() const { return y + height / 2; }
    // The smallest rectangle holding both.
    [[nodiscard]] Rect united(const Rect& o) const {
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Grown by dx at the left and right and by dy at the top and bottom.
    [[nodiscard]] Rect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty), the convention of a
// video track's display transform.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    [[nodiscard]] Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// The size of the rectangle (0, 0, size) after the transform, as absolute
// width and height: the upright size of a stored picture.
[[nodiscard]] inline Size transformedSize(Size size, const AffineTransform& t) {
    double w = std::abs(t.a * size.width) + std::abs(t.c * size.height);
    double h = std::abs(t.b * size.width) + std::abs(t.d * size.height);
    return {w, h};
}

}  // namespace orvana
