// Splicing the kept pieces' sound: decoded, resampled samples of the source
// go in, block by block, with their place among the runs (joins.h); out
// come the samples the output plays, in order: those inside the runs only,
// each at most once, faded near every join. The one place that decides how
// a join sounds, so that the export's sound track and the preview's sound,
// whatever their sample formats, cannot come to differ.
//
// A sample a run keeps but no block brings (before the first block, as
// when the source's sound starts late, or in a gap between two blocks) is
// silent. A block that reaches back over samples already passed gives
// those samples nothing more. Pure (no FFmpeg, no Qt); one thread at a time.
#pragma once

#include "video/joins.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvana::joins {

// How samples lie in memory, in native byte order.
struct Layout {
    enum class Format { f32, s16 };  // 32-bit float (full scale ±1), 16-bit signed integer
    Format format = Format::f32;
    int channels = 1;     // at least 1; at most 8 when planar
    bool planar = false;  // one plane per channel, else the channels interleaved in one plane
};

// A stretch of kept samples: `count` samples in each of the layout's planes
// (one plane when interleaved).
struct Piece {
    std::array<std::uint8_t*, 8> planes{};
    long long count = 0;
};

class Splicer {
public:
    // `runs` as runs() gives them at `rate` samples per second; samples are
    // counted as they count them.
    Splicer(std::vector<Run> runs, double rate, Layout layout);

    // Hands on `count` samples, the first of them sample `at`, in the
    // layout's planes. The planes stay the caller's and must stay valid
    // until next() gives nothing; samples near a join are faded in them, in
    // place. What next() has not yet given of the previous block is
    // dropped.
    void add(long long at, std::uint8_t* const* planes, long long count);

    // The next stretch of kept samples, silence or the block's own, faded
    // near a join; nothing once the block is used up. A stretch of the
    // block points into it; one of silence points to memory held here,
    // valid until the next call.
    [[nodiscard]] std::optional<Piece> next();

    // Whether every kept sample has been given: no later block gives any.
    [[nodiscard]] bool done() const { return cursor_ >= end_; }

private:
    [[nodiscard]] Piece silence(long long count);
    void applyFades(const Piece& piece, const Run& run, long long first) const;

    std::vector<Run> runs_;
    long long fadeSamples_ = 1;
    Layout layout_;
    int bytes_ = 4;          // of one sample of one channel
    std::size_t run_ = 0;    // the first run the cursor has not passed
    long long cursor_ = 0;   // the first sample not yet given or passed over
    long long end_ = 0;      // just past the last kept sample
    long long at_ = 0;       // the block: its first sample,
    long long count_ = 0;    // its length,
    std::array<std::uint8_t*, 8> planes_{};  // and its planes
    std::vector<std::uint8_t> zeros_;        // silence, made when first needed
};

}  // namespace orvana::joins
