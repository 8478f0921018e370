/*
 * Turns a glyph outline into 8-bit coverage masks for its fill, stroke and blurred shadow, and
 * keeps recent results within a byte budget. A lookup in the cache either moves the found entry to
 * the front or computes the region, draws the masks and evicts from the back. The masks of one
 * entry share a single region, so they have equal size and row stride and can be placed at the
 * same offset.
 */
#include "render/word_masks.h"

#include "render/blur.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvana {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Returns null when cairo can't create the surface, so a caller must test the result before
// drawing. A new image surface starts fully transparent.
std::shared_ptr<cairo_surface_t> newMask(const MaskRegion& r) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, r.width, r.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return {s, SurfaceDeleter{}};
}

// Draws the outline's coverage into a mask whose top left is the region's.
void rasterise(cairo_surface_t* mask, const WordMaskKey& key, const MaskRegion& r, const Path& outline,
               bool stroke) {
    std::unique_ptr<cairo_t, ContextDeleter> cr{cairo_create(mask)};
    cairo_matrix_t m;
    // Subtracting the region's origin moves its top left to mask pixel (0, 0): with key.fx = 40.25
    // and r.x = 37, the outline's origin lands at x = 3.25, keeping its subpixel offset.
    cairo_matrix_init(&m, key.xx, key.yx, key.xy, key.yy, key.fx - r.x, key.fy - r.y);
    cairo_set_matrix(cr.get(), &m);
    outline.addTo(cr.get());
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    if (stroke) {
        // The width is in outline units, because cairo strokes under the matrix set above.
        cairo_set_line_width(cr.get(), key.strokeWidth);
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr.get());
    } else {
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr.get());
    }
    // Pending drawing must reach memory before the shadow step reads the pixels directly.
    cairo_surface_flush(mask);
}

}  // namespace

std::size_t WordMasks::bytes() const {
    std::size_t one = static_cast<std::size_t>(std::max(region.width, 0)) * static_cast<std::size_t>(std::max(region.height, 0));
    return one * ((fill ? 1 : 0) + (stroke ? 1 : 0) + (shadow ? 1 : 0)) + sizeof(WordMasks);
}

MaskRegion WordMasking::region(const WordMaskKey& key, const Path& outline) {
    Rect ink = outline.bounds();
    double half = key.strokeWidth / 2;
    // The four corners of the ink box, widened by half the stroke before the transform since the
    // stroke scales with it. All four are mapped because rotation or skew can make any of them the
    // extreme.
    double xs[4] = {ink.minX() - half, ink.maxX() + half, ink.minX() - half, ink.maxX() + half};
    double ys[4] = {ink.minY() - half, ink.minY() - half, ink.maxY() + half, ink.maxY() + half};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x = key.xx * xs[i] + key.xy * ys[i] + key.fx;
        double y = key.yx * xs[i] + key.yy * ys[i] + key.fy;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // One pixel more for anti-aliasing.
    double grow = ShadowBlur::reach(key.shadowSigma) + 1;
    MaskRegion r;
    // Rounding outwards keeps partly covered pixels: x0 = 10.4, x1 = 20.2 and grow = 1 give x = 9
    // and width = 22 - 9 = 13.
    r.x = static_cast<int>(std::floor(x0 - grow));
    r.y = static_cast<int>(std::floor(y0 - grow));
    r.width = static_cast<int>(std::ceil(x1 + grow)) - r.x;
    r.height = static_cast<int>(std::ceil(y1 + grow)) - r.y;
    return r;
}

WordMasks WordMasking::make(const WordMaskKey& key, const Path& outline) {
    WordMasks masks;
    masks.region = region(key, outline);
    if (masks.region.width <= 0 || masks.region.height <= 0) return masks;
    masks.fill = newMask(masks.region);
    if (masks.fill) rasterise(masks.fill.get(), key, masks.region, outline, false);
    if (key.strokeWidth > 0) {
        masks.stroke = newMask(masks.region);
        if (masks.stroke) rasterise(masks.stroke.get(), key, masks.region, outline, true);
    }
    if (key.shadowSigma > 0) {
        // The shadow follows the stroke or the fill, so both must be drawn first. Without a source
        // mask the shadow stays blank.
        const auto& source = key.shadowOfStroke ? masks.stroke : masks.fill;
        masks.shadow = newMask(masks.region);
        if (masks.shadow && source) {
            cairo_surface_t* s = masks.shadow.get();
            int stride = cairo_image_surface_get_stride(s);
            std::copy_n(cairo_image_surface_get_data(source.get()),
                        static_cast<std::size_t>(stride) * static_cast<std::size_t>(masks.region.height),
                        cairo_image_surface_get_data(s));
            ShadowBlur::blurAlpha(cairo_image_surface_get_data(s), masks.region.width, masks.region.height, stride,
                                  key.shadowSigma);
            // Cairo must be told that its pixels were changed behind its back.
            cairo_surface_mark_dirty(s);
        }
    }
    return masks;
}

std::size_t WordMaskCache::Hash::operator()(const WordMaskKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::uint64_t>{}(k.face));
    mix(std::hash<std::string>{}(k.levels));
    for (double d : {k.size, k.xx, k.yx, k.xy, k.yy, k.fx, k.fy, k.strokeWidth, k.shadowSigma})
        mix(std::hash<double>{}(d));
    mix(k.shadowOfStroke);
    return h;
}

// The reference stays valid only until a later call evicts that entry.
const WordMasks& WordMaskCache::get(const WordMaskKey& key, const Path& outline) {
    if (auto it = index_.find(key); it != index_.end()) {
        // Splicing relinks the node without invalidating its iterator, so the index needs no
        // update.
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->second;
    }
    entries_.emplace_front(key, WordMasking::make(key, outline));
    index_.emplace(key, entries_.begin());
    bytes_ += entries_.front().second.bytes();
    // Keeps the newest entry even when it alone is over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        bytes_ -= entries_.back().second.bytes();
        // The index entry goes first, as its key is read from the node about to be destroyed.
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
    return entries_.front().second;
}

}  // namespace orvana
