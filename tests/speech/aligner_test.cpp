// Timing a script to real speech: the five LibriVox sentences of
// pocketsphinx-testdata, read by a person, against their transcripts.
#include "speech/aligner.h"

#include "fixtures/speech.h"
#include "model/error.h"
#include "speech/audio.h"
#include "speech/sequence.h"
#include "support/env.h"
#include "support/process.h"
#include "video/pipeline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;

constexpr double gap = 0.5;

// The recordings joined with half a second between them, as a WAV file,
// and where each sentence lies in it.
struct Joined {
    fs::path wav;
    std::vector<ScriptAligner::Span> sentences;
};

const Joined& joined() {
    static const Joined j = [] {
        Joined out;
        out.wav = VideoPipeline::extractAudio(testing::speechVideo(testing::librivoxRecordings(), gap));
        double at = 0;
        for (const auto& r : testing::librivoxRecordings()) {
            const double length = SpeechAudio::readWav(r).duration();
            out.sentences.push_back({at, at + length});
            at += length + gap;
        }
        return out;
    }();
    return j;
}

// A sentence as someone would type it: capitals and punctuation.
std::string written(std::string sentence) {
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".";
}

std::vector<std::string> texts(const std::vector<Word>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.text);
    return out;
}

// Times in order: starts never decreasing, each word inside the span.
void expectOrderly(const std::vector<Word>& words, ScriptAligner::Span span) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_LE(span.start, words[i].start) << i;
        EXPECT_LE(words[i].start, words[i].end) << i;
        EXPECT_LE(words[i].end, span.end + 1e-9) << i;
        if (i > 0) {
            EXPECT_LE(words[i - 1].start, words[i].start) << i;
        }
    }
}

class Aligner : public ::testing::Test {
protected:
    testing::TempDir cache_;
    testing::ScopedEnv env_{"XDG_CACHE_HOME", cache_.path()};
};

TEST(ScriptWords, SplitsAtWhiteSpaceAndKeepsPunctuationWithAWord) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"  \n\t ", {}},
        {"Hello, world!", {"Hello,", "world!"}},
        {"Wait — what?", {"Wait—", "what?"}},
        {"« Bonjour »\u00a0Paris", {"«Bonjour»", "Paris"}},
        {"Line one\r\nline two", {"Line", "one", "line", "two"}},
        {"42 is 6×7", {"42", "is", "6×7"}},
        {"¿Qué? 東京", {"¿Qué?", "東京"}},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(ScriptAligner::words(script), expected) << script;
}

TEST(ScriptWords, ReadsOnlyUtf8TextFiles) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    auto file = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    EXPECT_EQ(ScriptAligner::readScript(file("bom.txt", "\xEF\xBB\xBFHello there")), "Hello there");
    EXPECT_EQ(ScriptAligner::readScript(file("de.txt", "Grüße aus Köln")), "Grüße aus Köln");
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"nul.txt", std::string("a\0b", 3)},
             {"latin1.txt", "Gr\xFC\xDF"},
             {"overlong.txt", "\xC0\xAF"},
             {"cut.txt", "abc\xE2\x82"},
         })
        EXPECT_THROW((void)ScriptAligner::readScript(file(name, bytes)), std::runtime_error) << name;
    EXPECT_THROW((void)ScriptAligner::readScript(file("big.txt", std::string(2000, 'a')), 1000), std::runtime_error);
    EXPECT_THROW((void)ScriptAligner::readScript(folder / "missing.txt"), std::runtime_error);
    EXPECT_THROW((void)ScriptAligner::readScript(folder), std::runtime_error);
    // A pipe nobody writes to is refused at once instead of waited on.
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    EXPECT_THROW((void)ScriptAligner::readScript(folder / "fifo.txt"), ScriptAligner::ScriptFileError);
}

// The match of the words heard to the script's words keeps its memory to
// what a script at the reader's limit needs, and stops when asked.
TEST(ScriptWords, TheMatchIsBoundedAndStops) {
    // A script at the reader's limit (some 180,000 words) against speech
    // that says it fits; against an hour of speech (some 9,000 words) it
    // does not, and is refused before any memory is taken.
    EXPECT_LT(ScriptAligner::matchMemory(180'000, 180'000), ScriptAligner::matchMemoryLimit);
    EXPECT_GT(ScriptAligner::matchMemory(180'000, 9'000), ScriptAligner::matchMemoryLimit);
    EXPECT_LT(ScriptAligner::matchMemory(2'000, 2'000), 20e6);

    std::vector<int> a(20'000), b(20'000);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<int>(i % 97);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW((void)ScriptAligner::matches(a, b, stop.get_token()), Cancelled);
    EXPECT_EQ(ScriptAligner::matches({1, 2, 3}, {1, 9, 3}), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {2, 2}}));
}

TEST_F(Aligner, TimesEveryWordOfTheScriptAsWritten) {
    const auto& j = joined();
    std::vector<std::string> script;
    std::vector<std::size_t> firstOf;  // the first word of each sentence
    for (const auto& t : testing::librivoxTranscripts()) {
        firstOf.push_back(script.size());
        for (auto& w : ScriptAligner::words(written(t))) script.push_back(w);
    }
    std::vector<double> progress;
    const auto words = ScriptAligner::align(j.wav, script, "en-US", [&](double f) { progress.push_back(f); }, {});
    ASSERT_EQ(texts(words), script);
    expectOrderly(words, {0, j.sentences.back().end + 0.1});
    // Each sentence's words lie in its recording, the first one starting
    // near where the recording does.
    for (std::size_t s = 0; s < firstOf.size(); ++s) {
        const std::size_t end = s + 1 < firstOf.size() ? firstOf[s + 1] : words.size();
        const auto& span = j.sentences[s];
        EXPECT_NEAR(words[firstOf[s]].start, span.start + 0.15, 0.2) << s;
        for (std::size_t i = firstOf[s]; i < end; ++i) {
            EXPECT_GE(words[i].start, span.start - 0.05) << words[i].text;
            EXPECT_LE(words[i].end, span.end + 0.05) << words[i].text;
            EXPECT_EQ(words[i].confidence, std::nullopt) << words[i].text << ": the script's words are the user's";
        }
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(Aligner, SurvivesAScriptWithAnExtraAndAMissingSentence) {
    const auto& j = joined();
    const auto transcripts = testing::librivoxTranscripts();
    // The third sentence is said but not in the script; a sentence nobody
    // said sits where the second ends.
    std::vector<std::string> script, extra = ScriptAligner::words("Seven purple elephants dance on the quiet moon.");
    std::vector<std::size_t> sentenceOf;
    for (std::size_t s : {0, 1, 99, 3, 4}) {
        const auto part = s == 99 ? extra : ScriptAligner::words(transcripts[s]);
        for (const auto& w : part) script.push_back(w), sentenceOf.push_back(s);
    }
    const auto words = ScriptAligner::align(j.wav, script, "en-US", {}, {});
    ASSERT_EQ(texts(words), script);
    expectOrderly(words, {0, j.sentences.back().end + 0.1});
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (sentenceOf[i] == 99) {
            // Between the second sentence's start and the fourth's start.
            EXPECT_GE(words[i].start, j.sentences[1].start) << words[i].text;
            EXPECT_LE(words[i].end, j.sentences[3].start + 0.2) << words[i].text;
            continue;
        }
        const auto& span = j.sentences[sentenceOf[i]];
        EXPECT_GE(words[i].start, span.start - 0.05) << i << " " << words[i].text;
        EXPECT_LE(words[i].end, span.end + 0.05) << i << " " << words[i].text;
    }
}

TEST_F(Aligner, AlignsAStretchOnItsOwn) {
    const auto& j = joined();
    const auto script = ScriptAligner::words(written(testing::librivoxTranscripts()[1]));
    const auto whole = j.sentences[1];
    const ScriptAligner::Span within{whole.start - 0.3, whole.end + 0.3};
    const auto words = ScriptAligner::align(j.wav, script, "en-US", {}, {}, {}, within);
    ASSERT_EQ(texts(words), script);
    expectOrderly(words, within);
    EXPECT_NEAR(words.front().start, whole.start + 0.15, 0.2);
    EXPECT_NEAR(words.back().end, whole.end - 0.15, 0.25);
    // From the video, only the stretch's sound is taken out; the times are
    // the video's all the same.
    const auto video = testing::speechVideo(testing::librivoxRecordings(), gap);
    const auto fromVideo = ScriptAligner::alignVideo(video, script, "en-US", {}, {}, {}, within);
    ASSERT_EQ(texts(fromVideo), script);
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_NEAR(fromVideo[i].start, words[i].start, 0.05) << i;
    // Words that are not there at all still get times inside the stretch.
    const auto nonsense = ScriptAligner::words("Xylophone quartz jubilee");
    expectOrderly(ScriptAligner::align(j.wav, nonsense, "en-US", {}, {}, {}, ScriptAligner::Span{3, 3.2}), {3, 3.2});
}

// The aligner's own measure of how well a text matches its sound: the
// right sentence is found almost whole, another sentence or nonsense over
// the same sound is mostly passed over.
TEST_F(Aligner, MatchSharesTellTheRightTextFromAWrongOne) {
    const auto& j = joined();
    const auto transcripts = testing::librivoxTranscripts();
    auto words = [&](std::size_t i) { return ScriptAligner::words(written(transcripts[i])); };
    auto around = [&](std::size_t i) {
        return ScriptAligner::Span{j.sentences[i].start - 0.2, j.sentences[i].end + 0.2};
    };
    struct Case {
        const char* name;
        ScriptAligner::Passage passage;
        double low, high;  // the share expected
    };
    const std::vector<Case> cases{
        {"first sentence", {around(0), words(0)}, 0.85, 1},
        {"third sentence", {around(2), words(2)}, 0.85, 1},
        {"another sentence over it", {around(2), words(3)}, 0, 0.5},
        {"nonsense", {around(1), ScriptAligner::words("Xylophone quartz jubilee marmalade")}, 0, 0.5},
        {"no sound", {{j.sentences[0].start, j.sentences[0].start}, words(0)}, 0, 0},
        {"no words", {around(4), {}}, 0, 0},
    };
    std::vector<ScriptAligner::Passage> passages;
    for (const auto& c : cases) passages.push_back(c.passage);
    const auto shares = ScriptAligner::matchShares(j.wav, passages, "en-US", {});
    ASSERT_EQ(shares.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_GE(shares[k], cases[k].low) << cases[k].name;
        EXPECT_LE(shares[k], cases[k].high) << cases[k].name;
    }
}

TEST_F(Aligner, PronouncesAWordTheDictionaryLacksFromItsLetters) {
    const auto& j = joined();
    const auto script = ScriptAligner::words(testing::librivoxTranscripts()[4]);
    const fs::path installed = "/usr/share/pocketsphinx/model/en-us";
    // The installed model with a dictionary that lacks the last word said.
    testing::TempDir root;
    const fs::path model = fs::path(root.path()) / "en-US";
    fs::create_directories(model);
    fs::create_directory_symlink(installed / "en-us", model / "en-us");
    fs::create_symlink(installed / "en-us.lm.bin", model / "en-us.lm.bin");
    {
        std::ifstream in(installed / "cmudict-en-us.dict");
        std::ofstream out(model / "cmudict-en-us.dict");
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("himself ")) out << line << '\n';
    }
    ScriptAligner::Options lacking;
    lacking.roots = {root.path()};
    const auto within = j.sentences[4];
    const auto known = ScriptAligner::align(j.wav, script, "en-US", {}, {}, {}, within);
    const auto guessed = ScriptAligner::align(j.wav, script, "en-US", {}, {}, lacking, within);
    ASSERT_EQ(texts(guessed), script);
    ASSERT_EQ(script.back(), "himself");
    // Placed between its neighbours instead, it would last to the end of
    // the recording, which is quiet for a while after it.
    ASSERT_LT(known.back().end, within.end - 0.15);
    EXPECT_NEAR(guessed.back().start, known.back().start, 0.06);
    EXPECT_NEAR(guessed.back().end, known.back().end, 0.06);
}

TEST_F(Aligner, StopsWhenAskedAndLeavesNothingBehind) {
    const auto& j = joined();
    std::vector<std::string> script;
    for (const auto& t : testing::librivoxTranscripts())
        for (auto& w : ScriptAligner::words(t)) script.push_back(w);
    std::stop_source stop;
    // A temporary folder of its own, so that other tests running meanwhile
    // leave nothing in it.
    testing::TempDir tmp;
    testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
    EXPECT_THROW((void)ScriptAligner::align(j.wav, script, "en-US", [&](double) { stop.request_stop(); }, stop.get_token()),
                 Cancelled);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(Aligner, ReportsWhatItCannotDo) {
    const auto& j = joined();
    try {
        (void)ScriptAligner::align(j.wav, {"Bonjour"}, "fr-FR", {}, {});
        FAIL() << "no French model is installed";
    } catch (const CaptionError& e) {
        EXPECT_EQ(e.kind(), CaptionError::Kind::languageNotSupported);
    }
    EXPECT_THROW((void)ScriptAligner::align("/nonexistent.wav", {"Hello"}, "en-US", {}, {}), std::runtime_error);
    ScriptAligner::Options missing;
    missing.worker = "/nonexistent/orvana-speech-worker";
    try {
        (void)ScriptAligner::align(j.wav, {"Hello"}, "en-US", {}, {}, missing);
        FAIL() << "the worker program is missing";
    } catch (const CaptionError& e) {
        EXPECT_EQ(e.kind(), CaptionError::Kind::speechUnavailable);
    }
}

}  // namespace
}  // namespace orvana
