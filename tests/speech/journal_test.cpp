#include "speech/journal.h"

#include "fixtures/speech.h"
#include "model/error.h"
#include "model/files.h"
#include "speech/pocketsphinx.h"
#include "speech/transcriber.h"
#include "support/faults.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <cmath>
#include <functional>
#include <mutex>
#include <tuple>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using SpeechJournal::Job;
using SpeechJournal::Journal;
using SpeechWorker::Kept;
using SpeechWorker::Token;

Job someJob() {
    Job j;
    j.source = "/projects/A/video.mov";
    j.sourceBytes = 123456789;
    j.sourceChanged = 1767225600123456789;
    j.seconds = 3600.25;
    j.language = "en-US";
    j.vocabulary = {"Dashwood", "Kubernetes cluster"};
    j.engine = "/usr/share/pocketsphinx/model/en-us/en-us@1 voice /home/u/profile@2";
    j.to = j.seconds;
    return j;
}

Journal someJournal() {
    Journal j{someJob(), {}};
    SpeechWorker::Cues cues{0.9375, 0.5, true, false, 3, 4, 0.125, 0.7};
    j.heard.push_back({{16000, 48000}, {Token{3, 1.0, 1.4, "<sil>", std::nullopt}, Token{3, 1.4, 1.9, "norland", cues}}});
    j.heard.push_back({{64000, 96000}, {}});  // an utterance with nothing in it
    j.heard.push_back({{100000, 130000}, {Token{0, 6.25, 6.5, "park", cues}, Token{0, 6.5, 7.0, "[NOISE]", std::nullopt}}});
    return j;
}

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

TEST(SpeechJournal, AJournalReadsBackWholeAndARecordCutShortIsLeftOutWithWhatFollows) {
    const Journal j = someJournal();
    const std::string text = SpeechJournal::text(j);
    const auto read = SpeechJournal::parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->job, j.job);
    EXPECT_EQ(read->heard, j.heard);
    EXPECT_DOUBLE_EQ(read->heardSeconds(), (32000 + 32000 + 30000) / 16000.0);

    // Cut anywhere, the journal keeps the records that are whole before the cut.
    const auto starts = [&](std::size_t record) {
        std::size_t at = 0;
        for (std::size_t r = 0; r <= record; ++r) at = text.find("\nA ", at + 1);
        return at + 1;
    };
    for (std::size_t cut = starts(0); cut < text.size(); ++cut) {
        const auto partial = SpeechJournal::parse(std::string_view(text).substr(0, cut));
        ASSERT_TRUE(partial) << cut;
        const std::size_t whole = cut >= starts(2) ? 2 : cut >= starts(1) ? 1 : 0;
        EXPECT_EQ(partial->heard, std::vector<Kept>(j.heard.begin(), j.heard.begin() + whole)) << cut;
    }
    // A damaged record ends the journal there.
    std::string damaged = text;
    damaged.replace(damaged.find("norland"), 7, "norland extra fields");
    EXPECT_TRUE(SpeechJournal::parse(damaged)->heard.empty());

    // Not a journal of this version: nothing.
    for (const std::string& bad : {std::string(), std::string("orvana-listening 2\n") + text.substr(text.find('\n') + 1),
                                  text.substr(0, text.find('\n') + 1), std::string("orvana-listening 1\nJ {}\n")})
        EXPECT_FALSE(SpeechJournal::parse(bad)) << bad;
}

TEST(SpeechJournal, AWriterTakesUpOnlyAJournalOfTheSameJob) {
    testing::TempDir dir;
    const fs::path file = fs::path(dir.path()) / SpeechJournal::fileName;
    const Journal j = someJournal();

    struct Case {
        const char* name;
        std::function<void(Job&)> change;
    };
    const std::vector<Case> cases{
        {"the same job", [](Job&) {}},
        {"the video changed", [](Job& x) { x.sourceChanged += 1; }},
        {"another size", [](Job& x) { x.sourceBytes += 1; }},
        {"another file", [](Job& x) { x.source += "2"; }},
        {"another length", [](Job& x) { x.seconds += 0.5; }},
        {"another language", [](Job& x) { x.language = "en-GB"; }},
        {"other words", [](Job& x) { x.vocabulary.pop_back(); }},
        {"another voice profile", [](Job& x) { x.engine += "3"; }},
        {"another stretch", [](Job& x) { x.from = 10; }},
    };
    for (const auto& c : cases) {
        write(file, SpeechJournal::text(j));
        Job job = j.job;
        c.change(job);
        const bool same = job == j.job;
        {
            SpeechJournal::Writer w(file, job);
            EXPECT_EQ(w.before(), same ? j.heard : std::vector<Kept>{}) << c.name;
            w.add(j.heard[0]);
        }
        const auto after = SpeechJournal::read(file);
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(after->job, job) << c.name;
        EXPECT_EQ(after->heard.size(), same ? j.heard.size() + 1 : 1u) << c.name;
    }

    // A journal cut short in its last record is written whole again before
    // anything is added, so what is added after the cut is read back.
    const std::string text = SpeechJournal::text(j);
    write(file, text.substr(0, text.size() - 5));
    {
        SpeechJournal::Writer w(file, j.job);
        EXPECT_EQ(w.before().size(), 2u);
        w.add(j.heard[2]);
    }
    EXPECT_EQ(SpeechJournal::read(file)->heard, (std::vector<Kept>{j.heard[0], j.heard[1], j.heard[2]}));

    // A finished run leaves no journal.
    {
        SpeechJournal::Writer w(file, j.job);
        w.remove();
    }
    EXPECT_FALSE(fs::exists(file));
}

// --- A real recognition stopped half way and taken up again ------------------

const fs::path debianModels = "/usr/share/pocketsphinx/model";

struct Engine {
    testing::TempDir cache;
    PocketSphinxEngine engine{{debianModels}, [&] {
                                  PocketSphinxEngine::Options o;
                                  o.cache = cache.path();
                                  o.workers = 2;
                                  return o;
                              }()};
};

// What a caption shows of a word (no id), and its place.
using Heard = std::tuple<std::string, double, double, bool>;
std::vector<Heard> heard(const std::vector<Word>& words) {
    std::vector<Heard> out;
    for (const auto& w : words) out.emplace_back(w.text, w.start, w.end, w.filler);
    return out;
}

// The same words, at the same times within the decoder's 10 ms frame,
// their confidences within a hundredth. (The decoder carries a little
// from one utterance to the next, so an utterance decoded after others
// can move a word's edge by a frame and its cues in the third place; two
// uninterrupted runs whose workers take the utterances in another order
// differ in the same way.)
::testing::AssertionResult sameWords(const std::vector<Word>& a, const std::vector<Word>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " words and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool near = a[i].text == b[i].text && a[i].filler == b[i].filler &&
                          std::abs(a[i].start - b[i].start) < 0.0105 && std::abs(a[i].end - b[i].end) < 0.0105 &&
                          a[i].confidence.has_value() == b[i].confidence.has_value() &&
                          (!a[i].confidence || std::abs(*a[i].confidence - *b[i].confidence) <= 0.01);
        if (!near)
            return ::testing::AssertionFailure() << "word " << i << ": " << a[i].text << " " << a[i].start << "–"
                                                 << a[i].end << " (" << a[i].confidence.value_or(-1) << ") and "
                                                 << b[i].text << " " << b[i].start << "–" << b[i].end << " ("
                                                 << b[i].confidence.value_or(-1) << ")";
    }
    return ::testing::AssertionSuccess();
}

// The first recogniser worker among this process's children.
std::optional<pid_t> workerProcess() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        long parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(orvana-speech-w)")
            return static_cast<pid_t>(std::stol(pid));
    }
    return std::nullopt;
}

// One recognition of the fixture, keeping in `journal`; `at` is called with
// each share of progress reported (from the reading thread).
std::vector<Word> listen(const Engine& e, const fs::path& journal, const std::function<void(double)>& at = {},
                         std::stop_token stop = {}, std::vector<double>* fractions = nullptr,
                         std::optional<double>* resumed = nullptr) {
    std::mutex mutex;
    Transcriber::Keeping keeping{journal, [&](double seconds, double) {
                                     if (resumed) *resumed = seconds;
                                 }};
    return Transcriber::transcribe(
        e.engine, testing::speechVideo(testing::librivoxRecordings(), 0.5, 2), "en-US",
        [&](const std::string& text, std::optional<double> f) {
            std::lock_guard lock(mutex);
            if (!f || text != "Listening…") return;
            if (fractions) fractions->push_back(*f);
            if (at) at(*f);
        },
        std::move(stop), "en", {}, keeping);
}

TEST(SpeechJournal, ARecognitionStoppedHalfWayGoesOnToTheWordsOfOneThatWasNot) {
    const Engine e;
    testing::TempDir dir;
    const fs::path journal = fs::path(dir.path()) / SpeechJournal::fileName;
    const auto whole = listen(e, journal);
    ASSERT_GT(whole.size(), 40u);
    EXPECT_FALSE(fs::exists(journal)) << "a finished run removes its journal";

    struct Case {
        const char* name;
        bool kill;  // the worker is killed (kill -9), else the run is stopped
    };
    for (const Case c : {Case{"stopped", false}, Case{"worker killed", true}}) {
        std::stop_source stop;
        bool done = false;
        const auto halfWay = [&](double f) {
            if (f < 0.5 || done) return;
            done = true;
            if (!c.kill) {
                stop.request_stop();
                return;
            }
            const auto pid = workerProcess();
            ASSERT_TRUE(pid);
            ::kill(*pid, SIGKILL);
        };
        if (c.kill) EXPECT_THROW((void)listen(e, journal, halfWay, stop.get_token()), CaptionError) << c.name;
        else EXPECT_THROW((void)listen(e, journal, halfWay, stop.get_token()), Cancelled) << c.name;
        const auto kept = SpeechJournal::read(journal);
        ASSERT_TRUE(kept) << c.name;
        ASSERT_FALSE(kept->heard.empty()) << c.name;

        // What was kept makes words of the whole run's, at their times.
        const auto keptWords = heard(Transcriber::keptWords(journal));
        ASSERT_FALSE(keptWords.empty()) << c.name;
        const auto all = heard(whole);
        for (const auto& w : keptWords)
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Heard& x) {
                return std::get<1>(x) == std::get<1>(w) && std::get<2>(x) == std::get<2>(w);
            })) << c.name << ": " << std::get<0>(w);

        // Going on hears only the rest, and ends with the same words.
        std::vector<double> fractions;
        std::optional<double> resumed;
        const auto again = listen(e, journal, {}, {}, &fractions, &resumed);
        EXPECT_TRUE(sameWords(again, whole)) << c.name;
        ASSERT_TRUE(resumed) << c.name;
        EXPECT_DOUBLE_EQ(*resumed, kept->heardSeconds()) << c.name;
        ASSERT_GE(fractions.size(), 2u) << c.name;
        // The kept utterances count as done from the start (the sound is
        // longer than its utterances).
        EXPECT_GE(fractions[1], kept->heardSeconds() / 53.96) << c.name;
        EXPECT_FALSE(fs::exists(journal)) << c.name;
    }
}

TEST(SpeechJournal, AFullDiskStopsTheRecognitionAndKeepsWhatWasWritten) {
    testing::TempDir dir, mount;
    testing::TinyDisk disk(mount.path(), 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const Engine e;
    const auto whole = listen(e, fs::path(dir.path()) / "whole.journal");

    // A page left: the header and a few of the recording's utterances.
    disk.fill();
    const fs::path filler = fs::path(mount.path()) / "filler";
    fs::resize_file(filler, fs::file_size(filler) - 4096);
    const fs::path journal = fs::path(mount.path()) / SpeechJournal::fileName;
    try {
        (void)listen(e, journal);
        FAIL() << "the disk did not fill";
    } catch (const SpeechJournal::DiskFull& full) {
        EXPECT_STREQ(full.what(), "the disk is full");
    }
    const auto kept = SpeechJournal::read(journal);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->heard.empty());

    // What it kept is taken up where there is room.
    const fs::path roomy = fs::path(dir.path()) / SpeechJournal::fileName;
    fs::copy_file(journal, roomy);
    std::optional<double> resumed;
    EXPECT_TRUE(sameWords(listen(e, roomy, {}, {}, nullptr, &resumed), whole));
    EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace orvana
