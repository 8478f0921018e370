// A vector outline in the form Cairo draws: move, line, cubic curve and
// close elements. Glyph outlines are kept in this form so that a shaped word
// can be handed to Cairo with one append, without rebuilding it per frame.
#pragma once

#include "model/geometry.h"

#include <cairo.h>

#include <cstddef>
#include <vector>

namespace orvana {

class Path {
public:
    [[nodiscard]] bool empty() const { return data_.empty(); }
    // Number of Cairo path elements (headers and points).
    [[nodiscard]] std::size_t size() const { return data_.size(); }

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();

    // Appends `other` scaled by `scale` about the origin and then moved by
    // (dx, dy).
    void append(const Path& other, double scale, double dx, double dy);

    // The smallest rectangle holding every point, control points included;
    // an empty rectangle at the origin for an empty path.
    [[nodiscard]] Rect bounds() const;

    // Appends the outline to the context's current path, in its current
    // user space.
    void addTo(cairo_t* cr) const;

private:
    void point(double x, double y);
    std::vector<cairo_path_data_t> data_;
};

}  // namespace orvana
