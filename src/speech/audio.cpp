#include "speech/audio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>

namespace orvana::SpeechAudio {

namespace fs = std::filesystem;

namespace {

// Built byte by byte, so the result doesn't depend on the host's byte order: 44 AC 00 00 gives
// 0xAC44, 44100. Each byte is widened before its shift, so a high top byte never reaches a sign
// bit.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

[[noreturn]] void notWav(const fs::path& file, const std::string& why) {
    throw std::runtime_error(file.string() + ": not a 16-bit mono PCM WAV file (" + why + ")");
}

}  // namespace

namespace {

// Where a WAV file's samples are: the stream stands at their start.
struct Layout {
    // Stays 0 until a format chunk is accepted, which is how a data chunk that comes first is
    // noticed.
    int sampleRate = 0;
    std::uint64_t bytes = 0;  // of samples, as far as the file holds them
};

// Expects a freshly opened stream. It either throws or returns with a nonzero rate, so callers may
// divide by it. It stops at the first data chunk; whatever follows is not looked at.
Layout readHeader(std::ifstream& in, const fs::path& file) {
    if (!in) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
    std::error_code ec;
    const auto fileSize = fs::file_size(file, ec);
    if (ec) throw std::runtime_error(file.string() + ": " + ec.message());

    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size())) notWav(file, "too short");
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        notWav(file, "no RIFF/WAVE header");

    Layout layout;
    // Counts the stream's position by hand and must move with every read and skip below, because
    // the bytes left for the samples are computed from it.
    std::uint64_t at = 12;
    for (;;) {
        std::array<unsigned char, 8> head{};
        // Skipping past the end of the file does not fail by itself; this read then does, which
        // ends the loop when there is no data chunk.
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) notWav(file, "no data chunk");
        at += 8;
        // Held in 64 bits so that rounding an odd 0xFFFFFFFF up to even cannot wrap to 0.
        std::uint64_t size = le32(head.data() + 4);
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            // The fields read below reach byte 15, hence the minimum; the maximum keeps a damaged
            // size from causing a huge allocation.
            if (size < 16 || size > 1024) notWav(file, "bad format chunk");
            std::vector<unsigned char> fmt(size);
            if (!in.read(reinterpret_cast<char*>(fmt.data()), static_cast<std::streamsize>(size)))
                notWav(file, "truncated format chunk");
            const std::uint16_t format = le16(fmt.data());
            const std::uint16_t channels = le16(fmt.data() + 2);
            const std::uint32_t rate = le32(fmt.data() + 4);
            const std::uint16_t bits = le16(fmt.data() + 14);
            // 1 is plain PCM; 0xFFFE (extensible) carries PCM too when the
            // bit depth and channel count say so.
            if ((format != 1 && format != 0xFFFE) || channels != 1 || bits != 16 || rate == 0 || rate > 384000)
                notWav(file, "format " + std::to_string(format) + ", " + std::to_string(channels) +
                                 " channels, " + std::to_string(bits) + " bits");
            layout.sampleRate = static_cast<int>(rate);
            if (size % 2) in.seekg(1, std::ios::cur);
            at += size + size % 2;
            continue;
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (layout.sampleRate == 0) notWav(file, "data before format");
            const std::uint64_t left = fileSize > at ? fileSize - at : 0;
            // With samples starting at byte 44 of a 1044-byte file, a size of 0 or 5000 gives
            // 1000, while 600 stays 600 and keeps later chunks out of the sound.
            layout.bytes = size == 0 || size > left ? left : size;
            return layout;
        }
        if (size % 2) ++size;  // chunks are padded to even sizes
        in.seekg(static_cast<std::streamoff>(size), std::ios::cur);
        at += size;
    }
}

}  // namespace

Pcm readWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const Layout layout = readHeader(in, file);
    Pcm pcm;
    pcm.sampleRate = layout.sampleRate;
    pcm.samples.resize(static_cast<std::size_t>(layout.bytes / 2));
    in.read(reinterpret_cast<char*>(pcm.samples.data()), static_cast<std::streamsize>(pcm.samples.size() * 2));
    // Trims to what really arrived, so a short read leaves no made-up zero samples at the end.
    pcm.samples.resize(static_cast<std::size_t>(in.gcount() / 2));
    if constexpr (std::endian::native == std::endian::big)
        for (auto& s : pcm.samples) {
            const auto u = static_cast<std::uint16_t>(s);
            s = static_cast<std::int16_t>(static_cast<std::uint16_t>(u << 8 | u >> 8));
        }
    return pcm;
}

double wavDuration(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const Layout layout = readHeader(in, file);
    return static_cast<double>(layout.bytes / 2) / layout.sampleRate;
}

std::vector<double> frameLevels(std::span<const std::int16_t> samples, int sampleRate) {
    if (sampleRate <= 0 || samples.empty()) return {};
    const std::size_t frame = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate) / 100);
    // Rounds up so the tail gets a frame: 16100 samples at 16 kHz make 101 frames, the last
    // holding 100 samples.
    const std::size_t frames = (samples.size() + frame - 1) / frame;
    std::vector<double> level(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t b = f * frame, e = std::min(samples.size(), b + frame);
        double sum = 0;
        for (std::size_t i = b; i < e; ++i) sum += double(samples[i]) * samples[i];
        // Dividing by the frame's real length keeps a short last frame comparable. The added 1
        // avoids the logarithm of zero; a steady amplitude of 1000 comes to about 60 dB.
        level[f] = 10 * std::log10(1 + sum / double(e - b));
    }
    return level;
}

std::vector<Span> utterances(std::span<const std::int16_t> samples, int sampleRate, const SplitOptions& options) {
    if (sampleRate <= 0 || samples.empty()) return {};
    // Work in 10 ms frames: the recogniser's own step, and fine enough to
    // place a cut between two words.
    const std::size_t frame = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate) / 100);
    // Must match the framing in frameLevels, since these frame numbers index its result.
    const std::size_t frames = (samples.size() + frame - 1) / frame;
    auto toFrames = [](double seconds) { return static_cast<std::size_t>(std::max(0.0, std::round(seconds * 100))); };

    const std::vector<double> level = frameLevels(samples, sampleRate);

    // Quiet is up to 10 dB over the noise floor (the level 90% of the frames
    // exceed), but never so high that the loudest moment would count as
    // quiet: with no clear floor (speech over music, or noise alone)
    // nearly everything is kept rather than losing words. Below 30 dB
    // (-60 dBFS) is always quiet.
    const double loudest = *std::max_element(level.begin(), level.end());
    std::vector<double> sorted = level;
    // Reorders a copy, because the levels themselves must stay in time order.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10), sorted.end());
    const double floor = sorted[sorted.size() / 10];
    // Floor 35 and loudest 75 give 45. Floor 60 and loudest 65 give 55, below the floor, so at
    // least nine tenths of the frames count as sound. Floor 5 and loudest 60 give 30.
    const double threshold = std::max(30.0, std::min(floor + 10, loudest - 10));

    const std::size_t minPause = std::max<std::size_t>(1, toFrames(options.minPause));
    // Half the pause at most, so the padding of two neighbouring regions can touch but not
    // overlap.
    const std::size_t margin = std::min(toFrames(options.margin), minPause / 2);
    const std::size_t minSpeech = toFrames(options.minSpeech);
    // At least 2, so half of it is at least one frame and every cut below moves forward.
    const std::size_t maxLength = std::max<std::size_t>(2, toFrames(options.maxLength));

    // Runs of sound separated by less than minPause of quiet form one
    // utterance, padded with a little of the quiet around it.
    struct Region {
        std::size_t begin, end, loudFrames;
    };
    std::vector<Region> regions;
    for (std::size_t f = 0; f < frames; ++f) {
        if (level[f] < threshold) continue;
        // The difference is the number of quiet frames in between: at a minimum pause of 30, 29
        // are bridged and 30 start a new region.
        if (!regions.empty() && f - regions.back().end < minPause) {
            regions.back().end = f + 1;
            ++regions.back().loudFrames;
        } else {
            regions.push_back({f, f + 1, 1});
        }
    }

    // Cuts a long region where its level, smoothed over 0.1 s, is lowest
    // in the second half of the allowed length: the gap between two words.
    auto quietest = [&](std::size_t from, std::size_t to) {
        std::size_t best = from;
        double bestLevel = INFINITY;
        for (std::size_t f = from; f < to; ++f) {
            const std::size_t b = f >= 5 ? f - 5 : 0, e = std::min(frames, f + 5);
            double sum = 0;
            for (std::size_t i = b; i < e; ++i) sum += level[i];
            const double mean = sum / double(e - b);
            // Strictly less, so the earliest of equally quiet frames wins.
            if (mean < bestLevel) bestLevel = mean, best = f;
        }
        return best;
    };

    std::vector<Span> spans;
    for (const Region& r : regions) {
        // Counts loud frames only, not bridged quiet or padding: two clicks of 4 frames each, 20
        // apart, have 8 and are dropped at the default 10.
        if (r.loudFrames < minSpeech) continue;
        std::size_t begin = r.begin >= margin ? r.begin - margin : 0;
        const std::size_t end = std::min(frames, r.end + margin);
        // At a limit of 800 frames, the first cut falls 400 to 799 frames in. The next piece
        // begins at the cut itself, so no sound is lost between pieces.
        while (end - begin > maxLength) {
            const std::size_t cut = quietest(begin + maxLength / 2, begin + maxLength);
            spans.push_back({begin * frame, cut * frame});
            begin = cut;
        }
        // The last frame may be partial, so its nominal end can lie past the last sample.
        spans.push_back({begin * frame, std::min(samples.size(), end * frame)});
    }
    return spans;
}

std::size_t makespan(const std::vector<Span>& spans, const std::vector<std::size_t>& order, int workers) {
    std::vector<std::size_t> free(static_cast<std::size_t>(std::max(1, workers)), 0);
    // Each entry is the time one decoder becomes free, and the earliest takes the next span.
    // Lengths 5, 4, 3, 3 on two decoders end at 8 and 7, so the result is 8.
    for (std::size_t i : order) *std::min_element(free.begin(), free.end()) += spans[i].size();
    return *std::max_element(free.begin(), free.end());
}

std::vector<std::size_t> decodingOrder(const std::vector<Span>& spans, int workers) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    if (workers <= 1 || spans.size() <= 1) return order;
    if (spans.size() > 8) {
        // A long recording goes in time order, a block at a time, so that
        // what is heard by any moment is the recording up to a point: what
        // a recognition stopped half way keeps makes captions without holes
        // but near that point. Only the last block's order counts for the
        // makespan.
        for (std::size_t from = 0; from < order.size(); from += longBlock)
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(from),
                             order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), from + longBlock)),
                             [&](std::size_t a, std::size_t b) { return spans[a].size() > spans[b].size(); });
        return order;
    }
    std::vector<std::size_t> best = order;
    std::size_t bestTime = makespan(spans, order, workers);
    while (std::next_permutation(order.begin(), order.end()))
        if (const std::size_t t = makespan(spans, order, workers); t < bestTime) best = order, bestTime = t;
    return best;
}

}  // namespace orvana::SpeechAudio
