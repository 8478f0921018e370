// Words for tests, tools and benchmarks, written the way a transcript reads.
#pragma once

#include "model/caption.h"

#include <string>
#include <utility>

namespace orvana::testing {

inline Word word(std::string text, double start, double end, bool emphasis = false) {
    Word w;
    w.text = std::move(text);
    w.start = start;
    w.end = end;
    w.emphasis = emphasis;
    return w;
}

}  // namespace orvana::testing
