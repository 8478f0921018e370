// The recogniser inside a process like the editor's: other threads already
// running and the user's locale set. German writes and reads numbers with a
// decimal comma, so any number that crosses between the processes through
// the C library's formatting would come out wrong or not at all. A program
// of its own, so that the locale it sets reaches no other test.
#include "speech/aligner.h"
#include "speech/pocketsphinx.h"
#include "speech/pronunciation.h"
#include "speech/transcriber.h"
#include "speech/worker_protocol.h"

#include "fixtures/speech.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace orvana {
namespace {

namespace fs = std::filesystem;

// The whole process in the German locale for as long as it lives.
class German {
public:
    German() : previous_(std::setlocale(LC_ALL, nullptr)) { set_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; }
    ~German() { std::setlocale(LC_ALL, previous_.c_str()); }
    German(const German&) = delete;
    German& operator=(const German&) = delete;
    [[nodiscard]] bool set() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};

#define ASSERT_GERMAN(g)                                                                                    \
    ASSERT_TRUE((g).set()) << "the de_DE.UTF-8 locale is not installed; scripts/setup generates it";     \
    {                                                                                                       \
        char decimal[8];                                                                                    \
        std::snprintf(decimal, sizeof decimal, "%.1f", 0.5);                                               \
        ASSERT_STREQ(decimal, "0,5") << "the locale in force writes a decimal comma";                    \
    }

TEST(SpeechWorkerProtocol, NumbersCrossInAnyLocale) {
    using namespace SpeechWorker;
    German german;
    ASSERT_GERMAN(german);
    const Event events[] = {
        Sound{428000, 5, 26.73125},
        Unreadable{"x.wav: not a 16-bit mono PCM WAV file (format 3, 2 channels, 32 bits)"},
        Refused{"Failed to read density data from file '/voices/default/acoustic/means'"},
        Decoded{1600},
        Token{4, 0.2412, 26.4501, "sensibility"},
        Token{0, 0, 1e-4, "<sil>"},
        Token{2, 3.5, 3.75, "read(2)", SpeechWorker::Cues{0.0312, 0.875, true, false, 2, 3, 1.0625, 0.7}},
        Finished{4294967295u},
        Stretch{7, {16000, 57600000}, true},
        Stretch{0, {0, 0}, false},
    };
    for (const auto& e : events) EXPECT_EQ(parse(line(e)), e) << line(e);
    EXPECT_EQ(line(Token{1, 0.5, 1.25, "a"}), "W 1 0.5000 1.2500 a");
    EXPECT_EQ(line(Token{1, 0.5, 1.25, "a", SpeechWorker::Cues{0.5, 0.75, false, true, 3, 1, 0.25, 0.5}}),
              "W 1 0.5000 1.2500 a 0.5 0.75 0 1 3 1 0.25 0.5");

    // What the other side would have written in this locale, and damage.
    for (const char* bad : {"W 1 0,5000 1,2500 a", "S 10 2 3,5", "W 1 0.5 x", "W 1x 0.5 0.7 a", "P -3", "P ",
                            "U 4294967296", "Q 1", "W 1 0.5 0.7 ",
                            "W 1 0.5 0.7 a 0,5 0,75 0 1 3 1 0,25 0,5", "W 1 0.5 0.7 a 0.5 0.75 0 1 3 1",
                            "W 1 0.5 0.7 a 0.5 0.75 2 1 3 1 0.25 0.5", "A 1 5 4 0", "A 1 0 5 2", "A 1 0 5"})
        EXPECT_EQ(parse(bad), std::nullopt) << bad;

    SpeechWorker::Setup setup;
    setup.model = {"en-US", "/models/en us/am", "/models/en us/en.lm.bin", "/models/en us/dict"};
    setup.workers = 3;
    setup.split = {.minPause = 0.35, .margin = 0.125, .minSpeech = 0.1, .maxLength = 7.5};
    setup.trimmed = "/cache/0123-456.dict";
    setup.plan = "/tmp/orv-align/script.plan";
    setup.skip = "/tmp/orvana-words-x/skip";
    setup.parent = 4242;
    const auto written = SpeechWorker::arguments(setup);
    std::vector<std::string_view> arguments(written.begin(), written.end());
    EXPECT_EQ(parseArguments(arguments), setup);
    arguments.pop_back();
    EXPECT_EQ(parseArguments(arguments), std::nullopt);

    const std::vector<SpeechWorker::PlannedStretch> plan{{{0, 16000}, {"w0", "w1"}}, {{480000, 512345}, {"w7"}}};
    EXPECT_EQ(SpeechWorker::planText(plan), "0 16000 w0 w1\n480000 512345 w7\n");
    EXPECT_EQ(SpeechWorker::parsePlan(SpeechWorker::planText(plan)), plan);
    for (const char* bad : {"5 4 w0\n", "0 16000\n", "0 1.6e4 w0\n", "x 1 w0\n"})
        EXPECT_EQ(SpeechWorker::parsePlan(bad), std::nullopt) << bad;

    const std::vector<SpeechAudio::Span> spans{{0, 16000}, {480000, 512345}};
    EXPECT_EQ(SpeechWorker::spansText(spans), "0 16000\n480000 512345\n");
    EXPECT_EQ(SpeechWorker::parseSpans(SpeechWorker::spansText(spans)), spans);
    EXPECT_EQ(SpeechWorker::parseSpans(""), std::vector<SpeechAudio::Span>{});
    for (const char* bad : {"5 4\n", "0 16000 w0\n", "0 1,6e4\n", "x 1\n"})
        EXPECT_EQ(SpeechWorker::parseSpans(bad), std::nullopt) << bad;
}

std::vector<std::string> texts(const std::vector<Word>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.text);
    return out;
}

TEST(PocketSphinxInAnApplication, TheUsersLocaleAndOtherThreadsChangeNoWord) {
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5);
    testing::TempDir cache;
    PocketSphinxEngine::Options options;
    options.cache = cache.path();
    const PocketSphinxEngine engine({"/usr/share/pocketsphinx/model"}, options);
    const auto reference = Transcriber::transcribe(engine, video, "en-US", {}, {}, "en");
    ASSERT_GE(reference.size(), 60u);

    // Threads that are busy in the C library (allocating, taking locks)
    // while the workers start.
    std::vector<std::jthread> others;
    std::mutex mutex;
    for (int k = 0; k < 3; ++k)
        others.emplace_back([&mutex](std::stop_token stop) {
            std::condition_variable_any wake;
            while (!stop.stop_requested()) {
                std::unique_lock lock(mutex);
                std::string noise(4096, 'x');
                wake.wait_for(lock, stop, std::chrono::milliseconds(1), [] { return false; });
            }
        });
    German german;
    ASSERT_GERMAN(german);
    const auto words = Transcriber::transcribe(engine, video, "en-US", {}, {}, "en");
    ASSERT_EQ(texts(words), texts(reference));
    // Which worker decodes which utterance depends on timing, and a
    // decoder's boundaries in one utterance can move by a few 10 ms frames
    // with the utterances it decoded before; a number read wrongly would
    // be off by far more, or lose its word.
    for (std::size_t k = 0; k < words.size(); ++k) {
        EXPECT_NEAR(words[k].start, reference[k].start, 0.15) << k << ": " << words[k].text;
        EXPECT_NEAR(words[k].end, reference[k].end, 0.15) << k << ": " << words[k].text;
    }
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "no worker outlives the transcription";
}

TEST(PocketSphinxInAnApplication, TheUsersLocaleChangesNoScriptTime) {
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5);
    std::string text;
    for (const auto& t : testing::librivoxTranscripts()) text += t + ". ";
    const auto script = ScriptAligner::words(text);
    const auto reference = ScriptAligner::alignVideo(video, script, "en-US", {}, {});
    German german;
    ASSERT_GERMAN(german);
    const auto words = ScriptAligner::alignVideo(video, script, "en-US", {}, {});
    ASSERT_EQ(words.size(), reference.size());
    // The script's language model and grammar are written with numbers in
    // them; read with a decimal comma they would give other words or none.
    for (std::size_t k = 0; k < words.size(); ++k) EXPECT_NEAR(words[k].start, reference[k].start, 0.15) << k;
}

TEST(SpeechPronunciation, GuessesAreTheSameInTheUsersLocale) {
    const std::vector<std::string> forms{"orvana", "zorblaxian", "3.5"};
    const std::filesystem::path acoustic = "/usr/share/pocketsphinx/model/en-us/en-us";
    const auto reference = SpeechPronunciation::guess(forms, "en-US", acoustic, {});
    ASSERT_EQ(reference.size(), 3u);
    German german;
    ASSERT_GERMAN(german);
    EXPECT_EQ(SpeechPronunciation::guess(forms, "en-US", acoustic, {}), reference);
    EXPECT_EQ(SpeechPronunciation::spokenForms("3.5", "en-US"), (std::vector<std::string>{"three", "point", "five"}));
}

}  // namespace
}  // namespace orvana
