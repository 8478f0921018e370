/*
 * Pairs up the equal elements of two integer sequences, in order, by the alignment with the best
 * score found within a diagonal band. An equal pair scores 2; an unequal pair or an element left
 * out costs 1. Scores need only two rows, while the step taken into each cell is kept for all rows
 * so that the path can be walked back from the end. matchMemory() estimates the size of these same
 * tables and has to change with them.
 */
#include "speech/sequence.h"

#include "model/error.h"

#include <algorithm>
#include <cstdint>

namespace orvana::ScriptAligner {

namespace {

// Cells on each side of the line from (0, 0) to (|a|, |b|) that are kept.
std::size_t bandFor(std::size_t n, std::size_t m) { return std::max<std::size_t>(2000, n > m ? n - m : m - n) + 50; }

}  // namespace

double matchMemory(std::size_t n, std::size_t m) {
    if (n == 0 || m == 0) return 0;
    // A cell of the band takes one byte. For n = m = 10000 the band is 2050, a row has 4101 cells,
    // and the whole comes to about 41 MB.
    const double row = static_cast<double>(std::min(m + 1, 2 * bandFor(n, m) + 1)) + sizeof(std::vector<std::uint8_t>);
    return static_cast<double>(n + 1) * row + 2.0 * static_cast<double>(m + 1) * sizeof(int);
}

std::vector<std::pair<std::size_t, std::size_t>> matches(const std::vector<int>& a, const std::vector<int>& b,
                                                         std::stop_token stop) {
    const std::size_t n = a.size(), m = b.size();
    if (n == 0 || m == 0) return {};
    const std::size_t band = bandFor(n, m);
    auto centre = [&](std::size_t i) { return static_cast<std::size_t>(double(i) * double(m) / double(n)); };
    auto low = [&](std::size_t i) { return centre(i) > band ? centre(i) - band : 0; };
    auto high = [&](std::size_t i) { return std::min(m, centre(i) + band); };
    constexpr int lost = -1'000'000'000;
    // from[i][j - low(i)]: 0 diagonal, 1 up (a[i-1] left out), 2 left (b[j-1] left out)
    std::vector<std::vector<std::uint8_t>> from(n + 1);
    std::vector<int> before(m + 1, lost), now(m + 1, lost);
    for (std::size_t j = 0; j <= high(0); ++j) before[j] = -static_cast<int>(j);
    from[0].assign(high(0) - low(0) + 1, 2);
    for (std::size_t i = 1; i <= n; ++i) {
        if (i % 256 == 0 && stop.stop_requested()) throw Cancelled();
        const std::size_t lo = low(i), hi = high(i);
        from[i].assign(hi - lo + 1, 1);
        // After the swap `now` holds scores from two rows back; left in place, they would make
        // cells outside this band look reachable.
        std::fill(now.begin(), now.end(), lost);
        for (std::size_t j = lo; j <= hi; ++j) {
            int best = before[j] == lost ? lost : before[j] - 1;
            std::uint8_t way = 1;
            if (j > 0 && before[j - 1] != lost) {
                const int d = before[j - 1] + (a[i - 1] == b[j - 1] ? 2 : -1);
                // A tie with leaving out a[i-1] goes to the diagonal; the left step below must be
                // strictly better.
                if (d >= best) best = d, way = 0;
            }
            if (j > lo && now[j - 1] != lost && now[j - 1] - 1 > best) best = now[j - 1] - 1, way = 2;
            if (j == 0 && best == lost) best = -static_cast<int>(i);
            now[j] = best;
            from[i][j - lo] = way;
        }
        std::swap(before, now);
    }
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t i = n, j = m;
    // Once either index is 0, what remains of the other sequence has no partner. For 1, 2, 3
    // against 1, 3 the walk finds (2, 1), skips the 2, then finds (0, 0); reversing puts them in
    // ascending order.
    while (i > 0 && j > 0) {
        if (j < low(i) || j > high(i)) break;
        const std::uint8_t way = from[i][j - low(i)];
        if (way == 0) {
            // A diagonal step may also pass over two unequal elements, which are not a match.
            if (a[i - 1] == b[j - 1]) out.emplace_back(i - 1, j - 1);
            --i, --j;
        } else if (way == 1) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace orvana::ScriptAligner
