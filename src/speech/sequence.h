// Matching the words heard to the words of a script: a global sequence
// alignment of two sequences of word numbers. Internal to the aligner.
#pragma once

#include <cstddef>
#include <stop_token>
#include <utility>
#include <vector>

namespace orvana::ScriptAligner {

// The pairs (i, j) of a best global alignment of `a` and `b` where the two
// hold the same value, in order. Matches score 2, a mismatch or a gap −1.
// Only cells near the line from (0, 0) to (|a|, |b|) are considered, which
// holds the memory to a band when both are long.
// Throws Cancelled soon after `stop` is requested.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> matches(const std::vector<int>& a, const std::vector<int>& b,
                                                                     std::stop_token stop = {});

// The bytes matches() keeps while it works on sequences of these lengths.
[[nodiscard]] double matchMemory(std::size_t a, std::size_t b);

// The most matches() may keep: a script at the longest the reader takes
// (1 MB, some 180,000 words) against speech that says it needs 0.75 GB.
inline constexpr double matchMemoryLimit = 800e6;

}  // namespace orvana::ScriptAligner
