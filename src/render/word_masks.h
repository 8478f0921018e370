// Rasterised coverage of words, kept between frames. Stroking a glyph
// outline with round joins is the most expensive step of drawing a caption,
// yet most words sit still for most of the frames that show them: only the
// first fifth of a second of a pop or a bounce changes their shape. So the
// painter rasterises a word's fill, stroke and blurred shadow once into 8-bit
// alpha masks and, for as long as the word keeps the same outline,
// transform and sub-pixel position, paints its colours through them. The
// pixels are those of drawing the outline directly; only the work differs.
#pragma once

#include "render/path.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace orvana {

// Everything that decides a word's masks.
struct WordMaskKey {
    std::uint64_t face = 0;  // the shaped text: face, size and text
    double size = 0;
    std::string text;
    std::string levels;                     // the text's bidirectional levels, one byte each; empty: all 0
    double xx = 1, yx = 0, xy = 0, yy = 1;  // glyph units to pixels (y up to y down)
    double fx = 0, fy = 0;                  // sub-pixel position of the glyph origin, 0 ≤ f < 1
    double strokeWidth = 0;                 // glyph units; 0: no stroke
    double shadowSigma = 0;                 // pixels; 0: no shadow
    bool shadowOfStroke = false;            // else of the fill

    friend bool operator==(const WordMaskKey&, const WordMaskKey&) = default;
};

// Where a word's masks lie: pixels relative to the whole pixel that holds
// the glyph origin.
struct MaskRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

struct WordMasks {
    MaskRegion region;
    std::shared_ptr<cairo_surface_t> fill, stroke, shadow;  // A8; stroke and shadow may be empty

    [[nodiscard]] std::size_t bytes() const;
};

namespace WordMasking {
// The region the masks of `outline` cover: its ink grown by half the stroke
// and by the blur's reach.
[[nodiscard]] MaskRegion region(const WordMaskKey& key, const Path& outline);
// Rasterises the masks; empty surfaces when Cairo cannot make them.
[[nodiscard]] WordMasks make(const WordMaskKey& key, const Path& outline);
}  // namespace WordMasking

// The masks most recently used, up to a memory budget. One thread at a time.
class WordMaskCache {
public:
    explicit WordMaskCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The masks for the key, made from `outline` when not kept. The
    // reference stays valid until the next call.
    const WordMasks& get(const WordMaskKey& key, const Path& outline);
    [[nodiscard]] std::size_t bytes() const { return bytes_; }

private:
    struct Hash {
        std::size_t operator()(const WordMaskKey& k) const;
    };
    using Entry = std::pair<WordMaskKey, WordMasks>;
    std::size_t budget_, bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<WordMaskKey, std::list<Entry>::iterator, Hash> index_;
};

}  // namespace orvana
