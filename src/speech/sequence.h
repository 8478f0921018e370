// Matching the words heard to the words of a script: a global sequence
// alignment of two sequences of word numbers. Internal to the aligner.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace orvana::ScriptAligner {

// The pairs (i, j) of a best global alignment of `a` and `b` where the two
// hold the same value, in order. Matches score 2, a mismatch or a gap −1.
// Only cells near the line from (0, 0) to (|a|, |b|) are considered, which
// holds the memory to a band when both are long.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> matches(const std::vector<int>& a, const std::vector<int>& b);

}  // namespace orvana::ScriptAligner
