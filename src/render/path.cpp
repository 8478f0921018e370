/*
 * Keeps an outline as one flat array in Cairo's own layout, each element a header followed by its
 * points, so drawing needs no conversion. The building methods push the header before its points;
 * append and bounds then step from header to header by the stored length, so a wrong length would
 * make them read points as headers.
 */
#include "render/path.h"

#include <algorithm>
#include <limits>

namespace orvana {

namespace {
// The length counts the header itself, so a curve with three points has 4 and a close has 1.
cairo_path_data_t header(cairo_path_data_type_t type, int length) {
    cairo_path_data_t d;
    d.header.type = type;
    d.header.length = length;
    return d;
}
}  // namespace

void Path::point(double x, double y) {
    cairo_path_data_t d;
    d.point.x = x;
    d.point.y = y;
    data_.push_back(d);
}

void Path::moveTo(double x, double y) {
    data_.push_back(header(CAIRO_PATH_MOVE_TO, 2));
    point(x, y);
}

void Path::lineTo(double x, double y) {
    data_.push_back(header(CAIRO_PATH_LINE_TO, 2));
    point(x, y);
}

void Path::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    data_.push_back(header(CAIRO_PATH_CURVE_TO, 4));
    point(x1, y1);
    point(x2, y2);
    point(x3, y3);
}

void Path::close() { data_.push_back(header(CAIRO_PATH_CLOSE_PATH, 1)); }

void Path::append(const Path& other, double scale, double dx, double dy) {
    data_.reserve(data_.size() + other.data_.size());
    for (std::size_t i = 0; i < other.data_.size();) {
        const auto& h = other.data_[i];
        data_.push_back(h);
        for (int k = 1; k < h.header.length; ++k) {
            const auto& p = other.data_[i + static_cast<std::size_t>(k)].point;
            // Scaling comes before the move: with scale 0.5 and dx 3, x = 10 becomes 8.
            point(p.x * scale + dx, p.y * scale + dy);
        }
        // A length below 1 still advances one entry, so the walk cannot stick.
        i += static_cast<std::size_t>(std::max(h.header.length, 1));
    }
}

Rect Path::bounds() const {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    for (std::size_t i = 0; i < data_.size();) {
        const auto& h = data_[i];
        for (int k = 1; k < h.header.length; ++k) {
            const auto& p = data_[i + static_cast<std::size_t>(k)].point;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        i += static_cast<std::size_t>(std::max(h.header.length, 1));
    }
    // Still inverted when no point was met, as with close elements alone.
    if (x0 > x1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void Path::addTo(cairo_t* cr) const {
    if (data_.empty()) return;
    // Borrows the array; Cairo only reads it, which makes the const_cast harmless.
    cairo_path_t path{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(data_.data()), static_cast<int>(data_.size())};
    cairo_append_path(cr, &path);
}

}  // namespace orvana
