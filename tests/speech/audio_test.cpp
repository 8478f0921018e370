#include "speech/audio.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using SpeechAudio::Span;

// --- WAV files --------------------------------------------------------------

struct WavLayout {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 16000;
    std::uint16_t bits = 16;
    bool extraChunk = false;      // an odd-sized LIST chunk before the data
    bool unfinishedSize = false;  // data size 0, as a writer that never finished leaves it
    bool oversizedData = false;   // data size larger than the file
};

// Writes the low byte first whatever the host's byte order: 16000 is 0x3E80 and becomes 80 3E 00
// 00. The shift binds tighter than the mask, so each step isolates one byte.
void put32(std::string& s, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>(v >> (8 * k) & 0xff);
}
void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

// The body is built first because the RIFF size written before it counts the bytes that follow.
// Samples are written as 16 bits even when the layout says otherwise, so the eight-bit and float
// cases differ from a good file only in their header.
std::string wavBytes(const WavLayout& w, const std::vector<std::int16_t>& samples) {
    std::string body = "WAVEfmt ";
    put32(body, 16);
    put16(body, w.format);
    put16(body, w.channels);
    put32(body, w.rate);
    // Bytes per second, then bytes per sample frame: the default layout gives 16000 * 1 * 16 / 8 =
    // 32000 and 2.
    put32(body, w.rate * w.channels * w.bits / 8);
    put16(body, static_cast<std::uint16_t>(w.channels * w.bits / 8));
    put16(body, w.bits);
    if (w.extraChunk) {
        body += "LIST";
        put32(body, 3);
        // The chunk declares 3 bytes but takes 4, because RIFF chunks start at even offsets; a
        // reader that skips only 3 would look for the next chunk name one byte early. The zero is
        // added as a char since a literal would end at it.
        body += std::string("abc") + '\0';  // padded to an even size
    }
    body += "data";
    // Only this field changes between the three cases; the samples follow it in full each time.
    // Six samples give a true size of 12.
    put32(body, w.unfinishedSize ? 0 : w.oversizedData ? 1u << 30 : static_cast<std::uint32_t>(samples.size() * 2));
    for (auto s : samples) put16(body, static_cast<std::uint16_t>(s));
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

fs::path writeFile(const testing::TempDir& dir, const std::string& name, const std::string& bytes) {
    fs::path p = fs::path(dir.path()) / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned. An existing file of that name is replaced, which lets the loops below
    // reuse one name.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

TEST(WavFile, ReadsMonoSixteenBitPcmWhateverTheHeaderLooksLike) {
    testing::TempDir dir;
    // Both ends of the 16-bit range and a negative one, so that a mistake in sign or byte order
    // changes the result.
    const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234};
    const WavLayout layouts[] = {{}, {.extraChunk = true}, {.unfinishedSize = true}, {.oversizedData = true},
                                 {.format = 0xFFFE}};
    for (const auto& layout : layouts) {
        const auto file = writeFile(dir, "a.wav", wavBytes(layout, samples));
        const auto pcm = SpeechAudio::readWav(file);
        EXPECT_EQ(pcm.sampleRate, 16000);
        EXPECT_EQ(pcm.samples, samples);
        // Six samples last 0.000375 s. A data size of 0 or 1 GiB cannot give that, so the length
        // must then come from the bytes the file really holds.
        EXPECT_DOUBLE_EQ(pcm.duration(), 6.0 / 16000);
        EXPECT_DOUBLE_EQ(SpeechAudio::wavDuration(file), 6.0 / 16000) << "from the header alone";
    }
}

TEST(WavFile, OtherFilesAreRefusedWithTheFileName) {
    testing::TempDir dir;
    const std::vector<std::int16_t> samples(100, 5);
    // Each case spoils one thing. The cut at 36 keeps the 12 bytes up to WAVE and the 24 of the
    // fmt chunk, and so ends just before "data".
    const std::pair<const char*, std::string> cases[] = {
        {"stereo", wavBytes({.channels = 2}, samples)},
        {"eight bits", wavBytes({.bits = 8}, samples)},
        {"float", wavBytes({.format = 3, .bits = 32}, samples)},
        {"no RIFF", "RIFX" + wavBytes({}, samples).substr(4)},
        {"no data chunk", wavBytes({}, samples).substr(0, 36)},
        {"empty", ""},
        {"text", "this is not a sound file at all"},
    };
    for (const auto& [what, bytes] : cases) {
        const auto file = writeFile(dir, "bad.wav", bytes);
        // Caught by hand because the message is checked as well as the type: it must name the
        // file.
        try {
            (void)SpeechAudio::readWav(file);
            ADD_FAILURE() << what << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << what;
        }
        EXPECT_THROW((void)SpeechAudio::wavDuration(file), std::runtime_error) << what;
    }
    EXPECT_THROW((void)SpeechAudio::readWav(fs::path(dir.path()) / "missing.wav"), std::runtime_error);
}

// --- Utterances -------------------------------------------------------------

constexpr int rate = 16000;

// A recording made of parts: sound (a vowel-like tone that rises and falls
// in loudness) or quiet (low noise at `floor` amplitude), each so many
// seconds long.
struct Part {
    bool sound;
    double seconds;
};

std::vector<std::int16_t> recording(const std::vector<Part>& parts, double floor = 30) {
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0, floor);
    std::vector<std::int16_t> out;
    for (const auto& p : parts) {
        // The length is rounded down to whole samples, and time starts again at 0 in each part, so
        // every sound part begins at the same phase.
        const auto n = static_cast<std::size_t>(p.seconds * rate);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            double v = floor > 0 ? noise(gen) : 0;
            // The loudness factor swings between 0.2 and 1 four times a second, so the 220 Hz tone
            // peaks between 1600 and 8000, on top of the noise.
            if (p.sound) v += 8000 * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 220 * t);
            // Clamped first, since converting a double outside the 16-bit range is undefined.
            out.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return out;
}

std::vector<std::pair<double, double>> seconds(const std::vector<Span>& spans) {
    std::vector<std::pair<double, double>> out;
    for (const auto& s : spans) out.emplace_back(double(s.begin) / rate, double(s.end) / rate);
    return out;
}

TEST(Utterances, PausesSeparateUtterancesAndSilenceIsLeftOut) {
    // sound at 1–2 s, 2.2–3 s (a 0.2 s pause: one utterance), 4–4.5 s.
    for (double floor : {0.0, 30.0, 600.0}) {  // digital silence, a quiet room, steady hum
        const auto samples = recording(
            {{false, 1}, {true, 1}, {false, 0.2}, {true, 0.8}, {false, 1}, {true, 0.5}, {false, 1.5}}, floor);
        const auto found = seconds(SpeechAudio::utterances(samples, rate));
        ASSERT_EQ(found.size(), 2u) << "floor " << floor;
        // Each keeps 0.15 s of the quiet around it, give or take a frame.
        EXPECT_NEAR(found[0].first, 0.85, 0.02);
        // The first utterance runs through the short pause to 3 s, plus 0.15 s; the second goes
        // from 4 - 0.15 to 4.5 + 0.15 s.
        EXPECT_NEAR(found[0].second, 3.15, 0.02);
        EXPECT_NEAR(found[1].first, 3.85, 0.02);
        EXPECT_NEAR(found[1].second, 4.65, 0.02);
    }
}

TEST(Utterances, NothingToHear) {
    EXPECT_TRUE(SpeechAudio::utterances({}, rate).empty());
    EXPECT_TRUE(SpeechAudio::utterances(recording({{false, 3}}, 0), rate).empty());
    EXPECT_TRUE(SpeechAudio::utterances(recording({{false, 3}}, 20), rate).empty());
    // A click of 20 ms is no speech.
    EXPECT_TRUE(SpeechAudio::utterances(recording({{false, 1}, {true, 0.02}, {false, 1}}), rate).empty());
    // A sample rate of 0 gives no spans, even for a recording full of sound.
    EXPECT_TRUE(SpeechAudio::utterances(recording({{true, 1}}), 0).empty());
}

TEST(Utterances, LongSpeechWithoutPausesIsCutIntoAdjoiningPieces) {
    const auto samples = recording({{true, 20}});
    const auto spans = SpeechAudio::utterances(samples, rate, {.maxLength = 6});
    // Three pieces of at most 6 s cover only 18 of the 20 s, so at least four are needed.
    ASSERT_GE(spans.size(), 4u);
    EXPECT_EQ(spans.front().begin, 0u);
    EXPECT_EQ(spans.back().end, samples.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        EXPECT_LE(spans[k].size(), 6u * rate);
        // The bound is 48000 - 1600 = 46400 samples, or 2.9 s: half the maximum less a tenth of a
        // second of slack.
        EXPECT_GE(spans[k].size(), 3u * rate - rate / 10) << "cuts fall in the second half of the allowed length";
        if (k > 0) {
            EXPECT_EQ(spans[k].begin, spans[k - 1].end);
        }
    }
}

TEST(Utterances, ALongPieceIsCutWhereItIsQuietest) {
    // 5 s of sound, a dip of 0.15 s (shorter than a pause), 5 s of sound.
    const auto spans =
        seconds(SpeechAudio::utterances(recording({{true, 5}, {false, 0.15}, {true, 5}}), rate, {.maxLength = 8}));
    ASSERT_EQ(spans.size(), 2u);
    // The dip lies from 5 to 5.15 s, so its middle is 5.075 s and the tolerance covers little more
    // than the dip itself. The whole is 10.15 s, so one cut is enough for a maximum of 8 s.
    EXPECT_NEAR(spans[0].second, 5.075, 0.08);
    EXPECT_EQ(spans[0].second, spans[1].first);
}

TEST(Utterances, TheDecodingOrderLetsTheDecodersFinishTogether) {
    auto spansOf = [](const std::vector<double>& lengths) {
        std::vector<Span> spans;
        std::size_t at = 0;
        for (double s : lengths) {
            const auto n = static_cast<std::size_t>(s * rate);
            spans.push_back({at, at + n});
            at += n + rate;
        }
        return spans;
    };
    // The five LibriVox sentences: in time order two decoders are busy for
    // 13.09 s and 11.78 s; the best order splits them 12.46 s and 12.41 s.
    const auto five = spansOf({7.22, 3.19, 5.19, 5.87, 3.40});
    const std::vector<std::size_t> timeOrder{0, 1, 2, 3, 4};
    EXPECT_EQ(SpeechAudio::makespan(five, timeOrder, 2), five[0].size() + five[3].size());
    const auto order = SpeechAudio::decodingOrder(five, 2);
    EXPECT_EQ(SpeechAudio::makespan(five, order, 2), five[1].size() + five[3].size() + five[4].size());
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), timeOrder.begin()));
    EXPECT_EQ(SpeechAudio::decodingOrder(five, 1), timeOrder);
    // Equal lengths keep their time order.
    EXPECT_EQ(SpeechAudio::decodingOrder(spansOf({2, 2, 2, 2}), 2), (std::vector<std::size_t>{0, 1, 2, 3}));
    // Many: longest first.
    EXPECT_EQ(SpeechAudio::decodingOrder(spansOf({1, 5, 2, 5, 3, 1, 4, 2, 6}), 3),
              (std::vector<std::size_t>{8, 1, 3, 6, 4, 2, 7, 0, 5}));
    // A long recording: a block at a time in time order, longest first
    // within each, so what is heard by any moment is the start of it.
    std::vector<double> long_;
    for (int i = 0; i < 70; ++i) long_.push_back(1 + (i * 7) % 5);
    const auto blocks = SpeechAudio::decodingOrder(spansOf(long_), 4);
    ASSERT_EQ(blocks.size(), long_.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(blocks[k] / SpeechAudio::longBlock, k / SpeechAudio::longBlock) << k;
        if (k % SpeechAudio::longBlock != 0) {
            EXPECT_GE(long_[blocks[k - 1]], long_[blocks[k]]) << k;
        }
    }
}

}  // namespace
}  // namespace orvana
