#include "video/splice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvana::joins {

namespace {

// Silence is given in stretches of at most this many samples, so a sound
// that starts late never needs more than one small buffer of it.
constexpr long long silenceStretch = 4096;

}  // namespace

Splicer::Splicer(std::vector<Run> runs, double rate, Layout layout)
    : runs_(std::move(runs)),
      fadeSamples_(std::max<long long>(1, std::llround(fade * rate))),
      layout_(layout),
      bytes_(layout.format == Layout::Format::f32 ? 4 : 2) {
    cursor_ = runs_.empty() ? 0 : runs_.front().from;
    end_ = cursor_;
    for (const Run& r : runs_)
        if (r.to > r.from) end_ = r.to;
    at_ = cursor_;
}

void Splicer::add(long long at, std::uint8_t* const* planes, long long count) {
    cursor_ = std::max(cursor_, at_ + count_);
    at_ = at;
    count_ = count;
    const int n = layout_.planar ? std::min(layout_.channels, 8) : 1;
    for (int i = 0; i < n; ++i) planes_[i] = planes[i];
}

std::optional<Piece> Splicer::next() {
    const long long end = at_ + count_;
    while (run_ < runs_.size()) {
        const Run& r = runs_[run_];
        if (cursor_ >= r.to) {
            ++run_;
            continue;
        }
        if (cursor_ >= end) return std::nullopt;
        if (cursor_ < r.from) {  // in a cut
            cursor_ = std::min(r.from, end);
            continue;
        }
        if (cursor_ < at_) {  // kept, but no block brought it
            const long long take = std::min({r.to, at_, cursor_ + silenceStretch}) - cursor_;
            cursor_ += take;
            return silence(take);
        }
        const long long take = std::min(r.to, end) - cursor_;
        const long long offset = (cursor_ - at_) * bytes_ * (layout_.planar ? 1 : layout_.channels);
        Piece piece;
        piece.count = take;
        const int n = layout_.planar ? std::min(layout_.channels, 8) : 1;
        for (int i = 0; i < n; ++i) piece.planes[i] = planes_[i] + offset;
        if (fading(r, cursor_, take, fadeSamples_)) applyFades(piece, r, cursor_);
        cursor_ += take;
        return piece;
    }
    return std::nullopt;
}

Piece Splicer::silence(long long count) {
    const std::size_t size =
        static_cast<std::size_t>(silenceStretch * bytes_ * (layout_.planar ? 1 : layout_.channels));
    if (zeros_.size() < size) zeros_.assign(size, 0);
    Piece piece;
    piece.count = count;
    const int n = layout_.planar ? std::min(layout_.channels, 8) : 1;
    for (int i = 0; i < n; ++i) piece.planes[i] = zeros_.data();  // only read, so the planes may share it
    return piece;
}

// Scales the samples of `piece` (the first one is sample `first` of `run`)
// by the join's gains. A 16-bit sample is rounded to the nearest step.
void Splicer::applyFades(const Piece& piece, const Run& run, long long first) const {
    const int planes = layout_.planar ? std::min(layout_.channels, 8) : 1;
    const int perFrame = layout_.planar ? 1 : layout_.channels;  // samples of one moment in one plane
    for (long long k = 0; k < piece.count; ++k) {
        const double g = gain(run, first + k, fadeSamples_);
        if (g >= 1) continue;
        for (int p = 0; p < planes; ++p) {
            std::uint8_t* at = piece.planes[p] + k * perFrame * bytes_;
            for (int c = 0; c < perFrame; ++c, at += bytes_) {
                // Copied out and back: the planes need not be aligned for the type.
                if (layout_.format == Layout::Format::f32) {
                    float v;
                    std::memcpy(&v, at, sizeof v);
                    v = static_cast<float>(v * g);
                    std::memcpy(at, &v, sizeof v);
                } else {
                    std::int16_t v;
                    std::memcpy(&v, at, sizeof v);
                    v = static_cast<std::int16_t>(std::lround(v * g));
                    std::memcpy(at, &v, sizeof v);
                }
            }
        }
    }
}

}  // namespace orvana::joins
