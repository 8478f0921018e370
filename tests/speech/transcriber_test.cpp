/*
 * Checks the driver that turns a video into timed caption words, along with the choice and naming
 * of speech languages. A fake engine stands in for recognition: it returns preset pieces, progress
 * or failures and logs how it was called, so the tests can tell what the driver itself adds. A run
 * extracts the sound to a temporary file while the engine prepares a session, hands that file to
 * the session, and then tidies the words and removes the file. Real videos pass through the real
 * extraction, and a private temporary folder shows whether anything was left behind.
 */
#include "speech/transcriber.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "speech/locale.h"
#include "support/env.h"
#include "support/process.h"
#include "video/pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <tuple>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using CaptionBuilder::Piece;
using Transcriber::Language;

// An engine that answers from fixed data, so the driver's own behaviour
// can be seen exactly.
class FakeEngine : public SpeechEngine {
public:
    std::vector<std::string> tags{"en-US"};
    std::vector<Piece> pieces;
    // Passed on unaltered and in this order, including values outside 0…1, so that any correction
    // seen in a test is the driver's.
    std::vector<double> reports;       // progress reported, from another thread
    std::function<void()> fail;        // throws, when set
    bool untilStopped = false;         // reports, then waits for the stop request
    bool cannotBegin = false;          // the model is gone

    struct Call {
        fs::path wav;
        std::string language;
        bool fileExisted;
    };
    // Both logs are mutable because begin() is const and the session holds only a const reference
    // to the engine.
    mutable std::vector<std::string> begun;
    mutable std::vector<Call> calls;

    std::vector<std::string> languages() const override { return tags; }

    std::unique_ptr<Session> begin(const std::string& language) const override {
        // Logged before the throw, so a test can see that the driver tried to begin even when the
        // model is gone.
        begun.push_back(language);
        if (cannotBegin) throw CaptionError::speechUnavailable();
        return std::make_unique<FakeSession>(*this, language);
    }

private:
    class FakeSession : public Session {
    public:
        FakeSession(const FakeEngine& engine, std::string language) : engine_(engine), language_(std::move(language)) {}

        std::vector<Piece> transcribe(const fs::path& wav, const Progress& progress, std::stop_token stop) override {
            // Whether the file exists is noted now, since the driver deletes it before the test
            // gets to look.
            engine_.calls.push_back({wav, language_, fs::exists(wav)});
            // Joining at once means all reports have been delivered, in order, before the session
            // goes on. It also keeps the captured references valid for the thread's whole life.
            std::thread([&] {
                for (double f : engine_.reports) progress(f);
            }).join();
            if (engine_.untilStopped) {
                // The time limit keeps the test run from hanging if the stop request never
                // arrives.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!stop.stop_requested() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                throw Cancelled();
            }
            // Runs after the call is logged and progress is reported, so a failing engine still
            // counts as having been called.
            if (engine_.fail) engine_.fail();
            return engine_.pieces;
        }

    private:
        // The session writes its log through this reference, so the engine has to outlive the
        // session.
        const FakeEngine& engine_;
        std::string language_;
    };
};

// --- Languages --------------------------------------------------------------

std::vector<std::string> ids(const std::vector<Language>& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l.id);
    return out;
}

TEST(Languages, AreNamedAndSortedForTheUserOnceEach) {
    FakeEngine engine;
    // "en-US" is there twice to show that repeats are dropped, and "xx-YY" has no known name, so
    // its tag serves as the name.
    engine.tags = {"fr-FR", "en-US", "de-DE", "en-US", "xx-YY", "en-GB"};
    const auto english = Transcriber::languages(engine, "en_US");
    EXPECT_EQ(english, (std::vector<Language>{{"en-GB", "English (United Kingdom)"},
                                              {"en-US", "English (United States)"},
                                              {"fr-FR", "French (France)"},
                                              {"de-DE", "German (Germany)"},
                                              {"xx-YY", "xx-YY"}}));
    // In French the names start in lower case and "anglais (États-Unis)"
    // goes before "anglais (Royaume-Uni)": É sorts with E, not after Z.
    EXPECT_EQ(ids(Transcriber::languages(engine, "fr_FR")),
              (std::vector<std::string>{"de-DE", "en-US", "en-GB", "fr-FR", "xx-YY"}));
    // Names follow the user's language and so does the order: German comes first here because it
    // is now "Deutsch", though it was fourth as "German".
    EXPECT_EQ(Transcriber::languages(engine, "de")[0], (Language{"de-DE", "Deutsch (Deutschland)"}));
    engine.tags.clear();
    EXPECT_TRUE(Transcriber::languages(engine, "en").empty());
}

TEST(Languages, EqualNamesKeepTheEngineOrder) {
    // ICU has no names for private-use languages, so they are listed under
    // their tags; names that differ only in case compare equal.
    FakeEngine engine;
    // The two qtz tags differ as strings, so neither is dropped as a repeat. The second run swaps
    // them: a sort that is not stable, or that breaks ties by the tag's bytes, would fail one of
    // the two runs.
    engine.tags = {"qtz-LATN-BE", "qaa", "qtz-Latn-BE"};
    EXPECT_EQ(ids(Transcriber::languages(engine, "en")),
              (std::vector<std::string>{"qaa", "qtz-LATN-BE", "qtz-Latn-BE"}));
    engine.tags = {"qtz-Latn-BE", "qaa", "qtz-LATN-BE"};
    EXPECT_EQ(ids(Transcriber::languages(engine, "en")),
              (std::vector<std::string>{"qaa", "qtz-Latn-BE", "qtz-LATN-BE"}));
}

std::vector<Language> listOf(std::initializer_list<const char*> tags) {
    std::vector<Language> out;
    // The tag doubles as the name, as only the ids matter to the choice of language.
    for (const char* t : tags) out.push_back({t, t});
    return out;
}

TEST(Languages, PreferredFollowsTheFirstRuleThatApplies) {
    struct Case {
        const char* why;
        std::string current;
        std::vector<Language> list;
        std::string language;
        std::optional<std::string> region;
        std::string expected;
    };
    // The rules in order: the stored tag if listed, language with region, the language's preferred
    // variant, the first tag of that language, en-US, then the first in the list. For "de" and
    // "AT" with only de-CH and de-DE listed, the second rule fails and the third gives de-DE. "fi"
    // must not match "fil-PH", so that row falls through to the first entry. An empty list still
    // gives en-US.
    const Case cases[] = {
        {"stored tag listed", "fr-CA", listOf({"en-US", "fr-CA"}), "de", "AT", "fr-CA"},
        {"stored tag not listed", "fr-CA", listOf({"en-US", "de-AT"}), "de", "AT", "de-AT"},
        {"language and region", "", listOf({"de-AT", "de-DE", "de-CH"}), "de", "AT", "de-AT"},
        {"preferred variant", "", listOf({"de-CH", "de-DE"}), "de", "AT", "de-DE"},
        {"preferred variant, no region", "", listOf({"en-GB", "en-US"}), "en", std::nullopt, "en-US"},
        {"first match", "", listOf({"fr-FR", "nl-BE", "nl-NL"}), "nl", std::nullopt, "nl-BE"},
        {"bare language", "", listOf({"fr-FR", "nl"}), "nl", std::nullopt, "nl"},
        {"no match: en-US", "", listOf({"fr-FR", "en-US"}), "sv", "SE", "en-US"},
        {"no match, no en-US: first", "", listOf({"fr-FR", "it-IT"}), "sv", "SE", "fr-FR"},
        {"nothing listed", "fr-CA", {}, "de", "AT", "en-US"},
        {"a hyphen must follow the code", "", listOf({"fr-FR", "fil-PH"}), "fi", std::nullopt, "fr-FR"},
        {"exact comparison", "en-us", listOf({"fr-FR", "en-US"}), "fr", std::nullopt, "fr-FR"},
        {"variant not listed", "", listOf({"pt-PT", "pt-AO"}), "pt", std::nullopt, "pt-PT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Transcriber::preferred(c.current, c.list, c.language, c.region), c.expected) << c.why;
}

using testing::ScopedEnv;

TEST(Languages, TheUserLocaleComesFromTheEnvironment) {
    struct Case {
        const char *all, *messages, *lang;
        std::string expected;
    };
    // The first variable that is set and not empty decides, in the order of the fields. So "C" in
    // the first one gives "en" even though the second names French. Anything from the dot or the
    // at sign on is cut off.
    const Case cases[] = {
        {nullptr, nullptr, "de_AT.UTF-8", "de_AT"},
        {"", "fr_CA.UTF-8", "de_AT.UTF-8", "fr_CA"},
        {"pt_BR", "fr_CA.UTF-8", "de_AT.UTF-8", "pt_BR"},
        {nullptr, nullptr, "ca_ES.UTF-8@valencia", "ca_ES"},
        {"C", "fr_CA.UTF-8", nullptr, "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {"C.UTF-8", nullptr, nullptr, "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "sv", "sv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeechLocale::fromEnvironment(c.all, c.messages, c.lang), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");

    const auto list = listOf({"de-CH", "de-DE", "en-US"});
    {
        // LC_ALL outranks the other variables, so the result does not depend on the locale of the
        // machine running the test. AT is not in the list, so the preferred variant de-DE is
        // chosen.
        ScopedEnv all("LC_ALL", "de_AT.UTF-8");
        EXPECT_EQ(Transcriber::preferred("", list), "de-DE");
        EXPECT_EQ(SpeechLocale::parts(SpeechLocale::user()).region, "AT");
    }
    {
        // "C" is read as plain "en", which has no region, and the preferred variant then leads to
        // en-US.
        ScopedEnv all("LC_ALL", "C");
        EXPECT_EQ(Transcriber::preferred("", list), "en-US");
        EXPECT_EQ(SpeechLocale::parts(SpeechLocale::user()).region, std::nullopt);
    }
}

TEST(Languages, TagsAndNames) {
    // Case and underscores are put right, but text that is no proper tag gives nothing instead of
    // a near match: "en-us-old" is not shortened to "en-US".
    const std::pair<const char*, std::optional<std::string>> tags[] = {
        {"en-US", "en-US"}, {"en-us", "en-US"}, {"en_US", "en-US"},  {"EN", "en"},
        {"zh-hans-cn", "zh-Hans-CN"}, {"en-us-old", std::nullopt}, {"not a tag", std::nullopt},
        {"", std::nullopt}, {"und", std::nullopt}, {"models.old", std::nullopt},
    };
    for (const auto& [text, tag] : tags) EXPECT_EQ(SpeechLocale::canonicalTag(text), tag) << text;

    EXPECT_EQ(SpeechLocale::displayName("de-DE", "en"), "German (Germany)");
    EXPECT_EQ(SpeechLocale::displayName("de-DE", "de_AT"), "Deutsch (Deutschland)");
    // Without a name to show, the text comes back as it was given, whether it is a well-formed tag
    // or not.
    EXPECT_EQ(SpeechLocale::displayName("xx-YY", "en"), "xx-YY");
    EXPECT_EQ(SpeechLocale::displayName("not a tag", "en"), "not a tag");
}

// --- The driver -------------------------------------------------------------

using Reports = std::vector<std::pair<std::string, std::optional<double>>>;

// Records status reports, from whatever thread they come.
struct Recorder {
    // Guards the list, because progress arrives on the engine's thread while other reports come
    // from the driver.
    std::mutex mutex;
    Reports reports;
    std::function<void(const std::string&, std::optional<double>)> also;

    Transcriber::Status status() {
        // The function keeps a pointer to this recorder, so the recorder has to outlive the run it
        // is given to.
        return [this](const std::string& text, std::optional<double> f) {
            {
                std::lock_guard lock(mutex);
                reports.emplace_back(text, f);
            }
            // Called after the lock is released, so the callback may cause another report without
            // a deadlock.
            if (also) also(text, f);
        };
    }
};

// Points the temporary folder at an empty folder of its own for one test,
// so that anything left behind shows.
class PrivateTemp {
public:
    // The comma operator makes the fixture folder exist before TMPDIR changes. Otherwise the
    // shared fixtures could be created inside this folder, which would then not be empty and would
    // vanish with the test.
    PrivateTemp() : env_("TMPDIR", (void(testing::fixtureFolder()), dir_.path())) {}
    [[nodiscard]] bool empty() const { return fs::is_empty(dir_.path()); }

private:
    // Declared before `env_`, so the folder exists when its path is put in the variable and is
    // removed only after the variable's guard is gone.
    testing::TempDir dir_;
    ScopedEnv env_;
};

const std::string getting = "Getting the sound from the video…";
const std::string listening = "Listening…";

TEST(Transcribe, ReportsProgressAndReturnsTheWords) {
    const auto video = testing::video();
    FakeEngine engine;
    // "!" begins at 1.4, exactly where "there." ends, so the two are joined into one word that
    // runs from 1.0 to 1.5.
    engine.pieces = {{"Hello", 0.5, 0.9}, {"there.", 1.0, 1.4}, {"!", 1.4, 1.5}};
    // Out of range, backwards and past the end: the driver keeps 0…1 and never goes back.
    engine.reports = {0.25, 0.125, 0.5, 1.5};
    Recorder recorder;
    PrivateTemp temp;
    const auto words = Transcriber::transcribe(engine, video, "", recorder.status(), {}, "en");

    // Extraction has no fraction to show, and the first 0.0 comes from the driver itself. After
    // that 0.125 is raised to the 0.25 already reached, and 1.5 is cut to 1.0.
    EXPECT_EQ(recorder.reports, (Reports{{getting, std::nullopt},
                                         {listening, 0.0},
                                         {listening, 0.25},
                                         {listening, 0.25},
                                         {listening, 0.5},
                                         {listening, 1.0}}));
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].language, "en-US");  // an empty language means en-US
    EXPECT_TRUE(engine.calls[0].fileExisted);
    EXPECT_TRUE(temp.empty()) << "the extracted sound is removed";

    // An assertion that stops the test, because the lines after it index into the list.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Hello");
    EXPECT_EQ(words[1].text, "there.!");
    EXPECT_EQ(words[1].end, 1.5);
}

TEST(Transcribe, FillerWordsComeBackMarkedInTimeOrderAndUnwritten) {
    const auto video = testing::video();
    FakeEngine engine;
    // "um" lies between "twenty" and "five". The number is still written as 25 and starts at 0.7
    // with "twenty", so the filler, which starts at 1.0, sorts after it.
    engine.pieces = {{"We", 0.1, 0.3}, {"spent", 0.3, 0.6}, {"twenty", 0.7, 1.0}, {"um", 1.0, 1.3},
                     {"five", 1.3, 1.5}, {"uh", 1.6, 1.8}};
    Recorder recorder;
    const auto words = Transcriber::transcribe(engine, video, "en-US", recorder.status(), {}, "en");
    std::vector<std::tuple<std::string, double, bool>> got;
    for (const auto& w : words) got.emplace_back(w.text, w.start, w.filler);
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, double, bool>>{
                       {"We", 0.1, false}, {"spent", 0.3, false}, {"25", 0.7, false}, {"um", 1.0, true},
                       {"uh", 1.6, true}}))
        << "fillers are left out of the writing: a number said around an \"um\" is still one number";
}

TEST(Transcribe, NothingSaidIsNoError) {
    const auto video = testing::video();
    FakeEngine engine;
    Recorder recorder;
    EXPECT_TRUE(Transcriber::transcribe(engine, video, "en-US", recorder.status(), {}, "en").empty());
}

TEST(Transcribe, FailuresReachTheCallerAndTheSoundIsRemoved) {
    const auto video = testing::video();
    // `engineRuns` says whether the failure comes after a session was given the sound. An unlisted
    // language or a model that cannot begin fails earlier, so no call is logged.
    struct Case {
        const char* why;
        std::string language;
        std::function<void()> fail;
        std::string message;
        bool engineRuns;
        bool cannotBegin = false;
    };
    const Case cases[] = {
        {"model gone", "en-US", {},
         "Speech recognition is not available on this device right now. Please try again in a moment.", false, true},
        {"language not installed", "de-DE", {},
         "Speech in German (Germany) cannot be turned into captions on this device yet.", false},
        {"no such language", "klingon!", {},
         "Speech in klingon! cannot be turned into captions on this device yet.", false},
        {"engine cannot start", "en-US", [] { throw CaptionError::speechUnavailable(); },
         "Speech recognition is not available on this device right now. Please try again in a moment.", true},
        {"engine fails otherwise", "en-US", [] { throw std::runtime_error("decoder says no"); },
         "decoder says no", true},
    };
    for (const auto& c : cases) {
        // Each case gets a new engine and temporary folder, so call counts and leftovers cannot
        // carry over from the one before.
        FakeEngine engine;
        engine.fail = c.fail;
        engine.cannotBegin = c.cannotBegin;
        Recorder recorder;
        PrivateTemp temp;
        try {
            (void)Transcriber::transcribe(engine, video, c.language, recorder.status(), {}, "en");
            ADD_FAILURE() << c.why << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.why;
        }
        EXPECT_EQ(engine.calls.size(), c.engineRuns ? 1u : 0u) << c.why;
        EXPECT_TRUE(temp.empty()) << c.why;
    }
}

TEST(Transcribe, ExtractionErrorsPassThroughUnchanged) {
    // Three ways for extraction to fail: a video with no sound, a file that is not a video, and a
    // path that does not exist.
    for (const auto& file : {testing::video({.audio = false}), testing::badFile(testing::BadFile::garbage),
                             fs::path("/no/such/video.mp4")}) {
        std::string expected;
        try {
            // The expected error is taken from extraction called directly. If it succeeds after
            // all, the sound is deleted, `expected` stays empty and the assertion below stops the
            // test.
            std::filesystem::remove(VideoPipeline::extractAudio(file));
        } catch (const std::exception& e) {
            expected = std::string(typeid(e).name()) + ": " + e.what();
        }
        ASSERT_FALSE(expected.empty()) << file;
        // In the second round the engine fails as well, and the extraction error must still be the
        // one that reaches the caller.
        for (bool cannotBegin : {false, true}) {
            FakeEngine engine;
            engine.cannotBegin = cannotBegin;
            Recorder recorder;
            try {
                (void)Transcriber::transcribe(engine, file, "en-US", recorder.status(), {}, "en");
                ADD_FAILURE() << file << ": no error";
            } catch (const std::exception& e) {
                // The type name is compared too, so wrapping the error in another exception with
                // the same message would be noticed.
                EXPECT_EQ(std::string(typeid(e).name()) + ": " + e.what(), expected);
            }
            // The engine got ready while the sound was being extracted.
            EXPECT_EQ(engine.begun, std::vector<std::string>{"en-US"});
            EXPECT_TRUE(engine.calls.empty());
            // "Listening…" is missing because that stage is announced only once the sound has been
            // extracted.
            EXPECT_EQ(recorder.reports, (Reports{{getting, std::nullopt}}));
        }
    }
    try {
        FakeEngine engine;
        (void)Transcriber::transcribe(engine, testing::video({.audio = false}), "", {}, {}, "en");
        ADD_FAILURE();
    } catch (const CaptionError& e) {
        EXPECT_EQ(e.kind(), CaptionError::Kind::noAudio);
    }
}

TEST(Transcribe, CancellingMidwayEndsWithCancelledAndRemovesTheSound) {
    const auto video = testing::video();
    FakeEngine engine;
    engine.reports = {0.25};
    engine.untilStopped = true;
    std::stop_source stop;
    Recorder recorder;
    recorder.also = [&](const std::string&, std::optional<double> f) {
        // The driver's own report of 0.0 is skipped, so the stop is requested by the engine's
        // 0.25, when the session is already running. The session then sees the request in its
        // waiting loop and throws.
        if (f && *f > 0) stop.request_stop();
    };
    PrivateTemp temp;
    EXPECT_THROW((void)Transcriber::transcribe(engine, video, "en-US", recorder.status(), stop.get_token(), "en"),
                 Cancelled);
    EXPECT_TRUE(temp.empty());

    // Stopped before it starts: no sound is extracted at all.
    EXPECT_THROW((void)Transcriber::transcribe(engine, video, "en-US", recorder.status(), stop.get_token(), "en"),
                 Cancelled);
    // Still the one call from the first run: a stop source cannot be reset, so the second run was
    // cancelled from the outset and never reached the session.
    EXPECT_EQ(engine.calls.size(), 1u);
    EXPECT_TRUE(temp.empty());
}

}  // namespace
}  // namespace orvana
