/*
 * Converts a timeline's kept pieces into sample ranges. piecesFrom cuts the timeline to begin at
 * the wanted output second, and both origin and runs start from its result, so they agree on which
 * source moment is sample 0.
 */
#include "video/joins.h"

#include <algorithm>
#include <cmath>

namespace orvana::joins {

namespace {

// The pieces from output second `from` on, the first one starting there.
std::vector<Cuts::Piece> piecesFrom(const Cuts::Timeline& timeline, double from) {
    if (timeline.pieces.empty()) return {};
    if (!(from > 0)) return timeline.pieces;
    const std::size_t k = timeline.pieceAt(from);
    std::vector<Cuts::Piece> out(timeline.pieces.begin() + static_cast<std::ptrdiff_t>(k), timeline.pieces.end());
    Cuts::Piece& first = out.front();
    const double at = std::clamp(from, first.output, first.outputEnd());
    // Source and output move by the same amount: a piece with start 10 and output 4, entered at 5,
    // becomes start 11 and output 5.
    first.start += at - first.output;
    first.output = at;
    return out;
}

}  // namespace

double origin(const Cuts::Timeline& timeline, double from) {
    const auto pieces = piecesFrom(timeline, from);
    return pieces.empty() ? 0 : pieces.front().start;
}

std::vector<Run> runs(const Cuts::Timeline& timeline, double rate, double from) {
    const auto pieces = piecesFrom(timeline, from);
    std::vector<Run> out;
    if (pieces.empty()) return out;
    const double start = pieces.front().start;
    const std::size_t first = timeline.pieces.size() - pieces.size();  // index of pieces[0] in the timeline
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& p = pieces[i];
        // Rounding the ends instead of the length stops drift: at rate 10, pieces 0–0.25 and
        // 0.25–0.5 take 3 and 2 samples, not 3 and 3.
        const long long count = std::llround(p.outputEnd() * rate) - std::llround(p.output * rate);
        Run r;
        r.from = std::llround((p.start - start) * rate);
        if (!out.empty()) r.from = std::max(r.from, out.back().to);
        r.to = r.from + std::max<long long>(count, 0);
        r.fadeIn = i > 0;
        r.fadeOut = first + i + 1 < timeline.pieces.size();
        out.push_back(r);
    }
    return out;
}

}  // namespace orvana::joins
