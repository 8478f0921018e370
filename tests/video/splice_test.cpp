// Splicing the kept sound: each kept sample comes out once and in order
// however the decoder's blocks break, what no block brings is silence, and
// a join fades out and in alike in every sample layout.
#include "video/splice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace joins = orvana::joins;
using joins::Layout;

namespace {

struct Block {
    long long at = 0, count = 0;
};

// Splices two channels given block by block, sample p of channel 0 being
// value(p) and of channel 1 its negative, and returns channel 0 of what
// comes out (checking that channel 1 came out with it).
std::vector<double> splice(std::vector<joins::Run> runs, double rate, Layout layout, const std::vector<Block>& blocks,
                           double (*value)(long long), bool* done = nullptr) {
    layout.channels = 2;
    const int bytes = layout.format == Layout::Format::f32 ? 4 : 2;
    auto put = [&](std::uint8_t* at, double v) {
        if (layout.format == Layout::Format::f32) {
            const auto f = static_cast<float>(v);
            std::memcpy(at, &f, sizeof f);
        } else {
            const auto s = static_cast<std::int16_t>(v);
            std::memcpy(at, &s, sizeof s);
        }
    };
    auto get = [&](const std::uint8_t* at) -> double {
        if (layout.format == Layout::Format::f32) {
            float f;
            std::memcpy(&f, at, sizeof f);
            return f;
        }
        std::int16_t s;
        std::memcpy(&s, at, sizeof s);
        return s;
    };

    joins::Splicer splicer(std::move(runs), rate, layout);
    std::vector<double> out;
    for (const Block& b : blocks) {
        const auto n = static_cast<std::size_t>(b.count);
        std::vector<std::uint8_t> memory(n * 2 * bytes);
        // Planar: channel 0, then channel 1; interleaved: the two in turn.
        std::uint8_t* planes[2] = {memory.data(), memory.data() + n * bytes};
        for (std::size_t k = 0; k < n; ++k)
            for (int c = 0; c < 2; ++c) {
                const double v = value(b.at + static_cast<long long>(k)) * (c == 0 ? 1 : -1);
                put(layout.planar ? planes[c] + k * bytes : memory.data() + (2 * k + c) * bytes, v);
            }
        splicer.add(b.at, planes, b.count);
        while (const auto piece = splicer.next())
            for (long long k = 0; k < piece->count; ++k) {
                const std::uint8_t* first = piece->planes[0] + (layout.planar ? 1 : 2) * k * bytes;
                const std::uint8_t* second = layout.planar ? piece->planes[1] + k * bytes : first + bytes;
                out.push_back(get(first));
                EXPECT_EQ(get(second), -get(first)) << "sample " << out.size() - 1;
            }
    }
    if (done) *done = splicer.done();
    return out;
}

}  // namespace

TEST(Splice, KeptSamplesComeOnceAndInOrderWhereverTheBlocksBreak) {
    // Sample p is worth p + 1, so silence (0) and every sample taken can be told apart.
    auto position = [](long long p) { return static_cast<double>(p + 1); };
    // Runs may be empty (a piece too short for a sample), the last one too.
    const std::vector<joins::Run> runs = {
        {.from = 2, .to = 5}, {.from = 8, .to = 8}, {.from = 8, .to = 12}, {.from = 14, .to = 14}};
    const std::vector<double> whole = {3, 4, 5, 9, 10, 11, 12};
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::vector<double> out;
        bool done;
    };
    const Case cases[] = {
        {"one block", {{0, 20}}, whole, true},
        {"blocks breaking inside runs and cuts", {{0, 1}, {1, 3}, {4, 5}, {9, 2}, {11, 1}, {12, 8}}, whole, true},
        {"blocks of one sample", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1},
                                  {10, 1}, {11, 1}, {12, 1}}, whole, true},
        {"sound that starts late", {{3, 17}}, {0, 4, 5, 9, 10, 11, 12}, true},
        {"sound that starts after a cut", {{9, 11}}, {0, 0, 0, 0, 10, 11, 12}, true},
        {"a gap between two blocks", {{0, 9}, {10, 10}}, {3, 4, 5, 9, 0, 11, 12}, true},
        {"a block reaching back over samples given", {{0, 10}, {6, 14}}, whole, true},
        {"a block from before the runs", {{-5, 6}, {1, 19}}, whole, true},
        {"sound that ends early", {{0, 10}}, {3, 4, 5, 9, 10}, false},
        {"sound that ends on the last kept sample", {{0, 12}}, whole, true},
    };
    for (const Case& c : cases) {
        bool done = false;
        EXPECT_EQ(splice(runs, 1000, {}, c.blocks, position, &done), c.out) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
    }
}

TEST(Splice, AJoinFadesOutAndInAlikeInEveryLayout) {
    // 8 ms at 500 samples a second: fades of 4 samples on either side of
    // the join between the two runs.
    const std::vector<joins::Run> runs = {{.from = 0, .to = 10, .fadeOut = true},
                                          {.from = 14, .to = 24, .fadeIn = true}};
    const std::vector<double> gains = {1, 1, 1, 1, 1, 1, 0.875, 0.625, 0.375, 0.125,
                                       0.125, 0.375, 0.625, 0.875, 1, 1, 1, 1, 1, 1};
    std::vector<Block> threes;
    for (long long at = 0; at < 24; at += 3) threes.push_back({at, 3});
    struct Case {
        const char* name;
        Layout layout;
        double (*value)(long long);
        std::vector<double> out;
    };
    std::vector<double> floats = gains, ints(gains.size());
    // 16-bit samples are rounded to the nearest step: 1001 × 0.875 = 875.875.
    for (std::size_t k = 0; k < gains.size(); ++k) ints[k] = std::lround(1001 * gains[k]);
    const Case cases[] = {
        {"float, planar", {.format = Layout::Format::f32, .planar = true}, [](long long) { return 1.0; }, floats},
        {"float, interleaved", {.format = Layout::Format::f32}, [](long long) { return 1.0; }, floats},
        {"16-bit, interleaved", {.format = Layout::Format::s16}, [](long long) { return 1001.0; }, ints},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splice(runs, 500, c.layout, {{0, 24}}, c.value), c.out) << c.name << ", one block";
        EXPECT_EQ(splice(runs, 500, c.layout, threes, c.value), c.out) << c.name << ", blocks of 3";
    }
}
