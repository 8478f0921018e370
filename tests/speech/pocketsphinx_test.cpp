#include "speech/pocketsphinx.h"

#include "fixtures/speech.h"
#include "model/error.h"
#include "speech/transcriber.h"
#include "speech/worker.h"
#include "support/env.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <vector>
#include <fstream>
#include <mutex>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;

const fs::path debianModels = "/usr/share/pocketsphinx/model";

PocketSphinxEngine::Options cachingIn(const fs::path& folder) {
    PocketSphinxEngine::Options o;
    o.cache = folder;
    return o;
}

// The engine on Debian's models with a cache folder of its own.
struct Engine {
    testing::TempDir cache;
    PocketSphinxEngine engine{{debianModels}, cachingIn(cache.path())};
};

// --- Finding models ---------------------------------------------------------

void put(const fs::path& file, const std::string& bytes = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A model folder with every file it needs (none of them usable: only
// names and sizes are looked at), less the one named in `missing`.
fs::path fakeModel(const fs::path& folder, const std::string& missing = "") {
    const fs::path am = folder / "acoustic";
    for (const char* f : {"mdef", "means", "variances", "transition_matrices", "sendump", "noisedict"})
        if (f != missing) put(am / f);
    if (missing != "lm") put(folder / "words.lm.bin");
    if (missing != "dict") put(folder / "words.dict");
    return folder;
}

TEST(SpeechModels, CompleteModelsAreFoundRootByRootAndNameByName) {
    testing::TempDir user, system;
    const fs::path u = user.path(), s = system.path();
    fakeModel(u / "en-US");
    fakeModel(u / "de-DE");
    fakeModel(u / "fr-FR", "dict");
    fakeModel(u / "it-IT", "sendump");
    fakeModel(u / "pl-PL", "lm");
    fakeModel(u / "not a tag");
    put(u / "nl-NL" / "acoustic" / "mdef", "");  // an empty file is no model file
    fakeModel(u / "nl-NL", "mdef");
    put(u / "es-ES");                             // a file, not a folder
    // Debian's layout: the acoustic folder named like its model, a phone
    // language model beside the word one, and an underscore tag.
    const fs::path en = s / "en-us";
    for (const char* f : {"mdef", "means", "variances", "transition_matrices", "mixture_weights"})
        put(en / "en-us" / f);
    put(en / "en-us-phone.lm.bin");
    put(en / "en-us.lm.bin");
    put(en / "cmudict-en-us.dict");
    fakeModel(s / "pt_BR");

    const auto models = findModels({u, s, u / "missing root"});
    std::vector<std::string> tags;
    for (const auto& m : models) tags.push_back(m.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"de-DE", "en-US", "pt-BR"}));
    EXPECT_EQ(models[1].acoustic, u / "en-US" / "acoustic") << "the user's model comes first";
    EXPECT_EQ(readModelFolder(en),
              (SpeechModel{"en-US", en / "en-us", en / "en-us.lm.bin", en / "cmudict-en-us.dict"}));
    EXPECT_EQ(PocketSphinxEngine({u, s}).languages(), tags);
}

TEST(SpeechModels, DebiansEnglishModelIsInstalled) {
    const auto models = findModels(standardModelRoots());
    ASSERT_FALSE(models.empty());
    EXPECT_EQ(readModelFolder(debianModels / "en-us")->languageModel, debianModels / "en-us" / "en-us.lm.bin");
    EXPECT_EQ(standardModelRoots().back(), debianModels);
}

// --- Recognition ------------------------------------------------------------

std::vector<std::string> normalised(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// Substitutions, deletions and insertions that turn `ref` into `hyp`.
std::size_t editDistance(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
    std::vector<std::size_t> row(hyp.size() + 1);
    for (std::size_t j = 0; j <= hyp.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= ref.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hyp.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] != hyp[j - 1])});
            diagonal = up;
        }
    }
    return row[hyp.size()];
}

// For each word of `hyp`, whether a least-edit alignment pairs it with an
// equal word of `ref`.
std::vector<bool> alignedRight(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
    const std::size_t n = ref.size(), m = hyp.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1])});
    std::vector<bool> right(m, false);
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        if (d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1])) right[j - 1] = ref[i - 1] == hyp[j - 1], --i, --j;
        else if (d[i][j] == d[i][j - 1] + 1) --j;
        else --i;
    }
    return right;
}

// No worker process may outlive a transcription.
bool noChildrenLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(PocketSphinx, RecognisesHumanSpeechWithItsTimes) {
    // Five read sentences, 0.5 s apart: decoded as several utterances at
    // once. By ffmpeg's silencedetect (-35 dB) the speech runs from 0.24 s
    // to 26.45 s of the 26.73 s.
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5);
    std::mutex mutex;
    std::vector<std::pair<std::string, std::optional<double>>> reports;
    const Engine e;
    const auto words = Transcriber::transcribe(
        e.engine, video, "en-US",
        [&](const std::string& text, std::optional<double> f) {
            std::lock_guard lock(mutex);
            reports.emplace_back(text, f);
        },
        {}, "en");

    std::string reference, heard;
    for (const auto& t : testing::librivoxTranscripts()) reference += t + " ";
    for (const auto& w : words) heard += w.text + " ";
    const auto ref = normalised(reference), hyp = normalised(heard);
    const double wer = double(editDistance(ref, hyp)) / double(ref.size());
    // Measured: 20 errors in 71 words (28.2%); the pocketsphinx_continuous
    // command makes 23 on the same sound.
    EXPECT_LE(wer, 0.30) << heard;
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(words.front().text.front()))) << "sentences start with a capital";
    EXPECT_EQ(words.back().text.back(), '.') << "and end with a full stop";

    // Every word has a confidence, and the wrong ones are less sure on
    // average (measured: 0.62 against 0.82).
    std::vector<std::string> tokens;
    std::vector<std::size_t> of;  // the word each token is of
    for (std::size_t k = 0; k < words.size(); ++k) {
        ASSERT_TRUE(words[k].confidence) << words[k].text;
        EXPECT_GE(*words[k].confidence, 0.0);
        EXPECT_LE(*words[k].confidence, 1.0);
        for (auto& t : normalised(words[k].text)) tokens.push_back(std::move(t)), of.push_back(k);
    }
    const auto right = alignedRight(ref, tokens);
    double sure[2] = {0, 0};
    int count[2] = {0, 0};
    for (std::size_t j = 0; j < tokens.size(); ++j) sure[right[j]] += *words[of[j]].confidence, ++count[right[j]];
    ASSERT_GT(count[0], 0);
    EXPECT_LT(sure[0] / count[0] + 0.1, sure[1] / count[1]) << "wrong words are less sure than right ones";

    ASSERT_GE(words.size(), 60u);
    EXPECT_NEAR(words.front().start, 0.24, 0.3);
    EXPECT_NEAR(words.back().end, 26.45, 0.3);
    for (std::size_t k = 0; k < words.size(); ++k) {
        EXPECT_LT(words[k].start, words[k].end) << words[k].text;
        EXPECT_GE(words[k].start, 0);
        EXPECT_LE(words[k].end, 26.74);
        if (k > 0) {
            EXPECT_GT(words[k].start, words[k - 1].start) << words[k].text;
        }
    }

    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0], (std::pair<std::string, std::optional<double>>{"Getting the sound from the video…", {}}));
    EXPECT_EQ(reports[1], (std::pair<std::string, std::optional<double>>{"Listening…", 0.0}));
    for (std::size_t k = 2; k < reports.size(); ++k) {
        EXPECT_EQ(reports[k].first, "Listening…");
        EXPECT_GE(*reports[k].second, *reports[k - 1].second);
    }
    EXPECT_EQ(reports.back().second, 1.0);
    EXPECT_TRUE(noChildrenLeft());
}

// A copy of Debian's model (linked, not copied) with one file replaced.
fs::path damagedModel(const fs::path& root, const std::string& file, const std::string& bytes) {
    const fs::path from = debianModels / "en-us", to = root / "en-us";
    fs::create_directories(to / "en-us");
    for (const auto& e : fs::directory_iterator(from / "en-us"))
        if (e.path().filename() != file) fs::create_symlink(e.path(), to / "en-us" / e.path().filename());
    std::ofstream(to / "en-us" / file, std::ios::binary) << bytes;
    fs::create_symlink(from / "en-us.lm.bin", to / "en-us.lm.bin");
    fs::create_symlink(from / "cmudict-en-us.dict", to / "cmudict-en-us.dict");
    return root;
}

std::string prefix(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

TEST(PocketSphinx, ADamagedModelMakesTheEngineUnavailableAndNothingElse) {
    // The library crashes on a cut-off model definition, ends the process
    // on a garbled senone dump and reports a cut-off means file: in every
    // case only a worker goes down.
    const fs::path am = debianModels / "en-us" / "en-us";
    std::vector<std::pair<std::string, std::string>> damages = {
        {"sendump", "garbage\n"},
        {"means", prefix(am / "means", 400000)},
    };
#ifndef __SANITIZE_ADDRESS__
    // The library reads past the end of a cut-off model definition. What it
    // finds there decides what it does, and under AddressSanitizer's
    // allocator it may find something it can decode with, very slowly.
    damages.emplace_back("mdef", prefix(am / "mdef", 100000));
#endif
    const fs::path wav = testing::librivoxRecordings()[1];
    for (const auto& [file, bytes] : damages) {
        testing::TempDir root;
        const PocketSphinxEngine engine({damagedModel(root.path(), file, bytes)}, cachingIn({}));
        ASSERT_EQ(engine.languages(), std::vector<std::string>{"en-US"}) << "the damage does not show in a listing";
        try {
            // By the time the sound is handed over the worker is long gone.
            auto session = engine.begin("en-US");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            (void)session->transcribe(wav, {}, {});
            ADD_FAILURE() << file << ": no error";
        } catch (const CaptionError& e) {
            EXPECT_EQ(e.kind(), CaptionError::Kind::speechUnavailable) << file;
        }
        EXPECT_TRUE(noChildrenLeft()) << file;
    }
    EXPECT_THROW((void)Engine().engine.transcribe(wav, "de-DE", {}, {}), CaptionError);

    PocketSphinxEngine::Options notInstalled;
    notInstalled.worker = fs::path(ORVANA_SOURCE_DIR) / "no-such-worker";
    try {
        (void)PocketSphinxEngine({debianModels}, notInstalled).transcribe(wav, "en-US", {}, {});
        ADD_FAILURE() << "no error without the worker program";
    } catch (const CaptionError& e) {
        EXPECT_EQ(e.kind(), CaptionError::Kind::speechUnavailable);
    }
}

TEST(PocketSphinx, AWorkerThatSaysNothingForTooLongIsGivenUp) {
    // A program that keeps the results pipe open and never writes, as a
    // worker going round in circles inside the library does.
    {
        SpeechWorker::WorkerProcess quiet("/bin/sleep", std::vector<std::string>{"30"});
        try {
            quiet.readLines({}, [](std::string_view) {}, std::chrono::milliseconds(300));
            ADD_FAILURE() << "the silence went unnoticed until the program ended";
        } catch (const CaptionError& e) {
            EXPECT_EQ(e.kind(), CaptionError::Kind::speechUnavailable);
        }
    }
    EXPECT_TRUE(noChildrenLeft());
}

TEST(PocketSphinx, AWorkerThatDecodesFarSlowerThanTheSoundIsGivenUp) {
    // A program that says it has ten seconds of sound, then keeps reporting
    // a millisecond of it every twentieth of a second: it is never quiet,
    // but would take over eight minutes.
    testing::TempDir dir;
    const fs::path wav = fs::path(dir.path()) / "sound.wav";
    std::ofstream(wav) << "RIFF";
    {
        SpeechWorker::WorkerProcess crawling(
            "/bin/sh", std::vector<std::string>{"-c", "echo 'S 160000 1 10.000000' >&4; "
                                                      "while true; do echo 'P 16' >&4; sleep 0.05; done"});
        try {
            (void)SpeechWorker::collect(crawling, wav, {}, {}, {.window = std::chrono::milliseconds(400)});
            ADD_FAILURE() << "the crawl went unnoticed";
        } catch (const CaptionError& e) {
            EXPECT_EQ(e.kind(), CaptionError::Kind::speechUnavailable);
        }
    }
    EXPECT_TRUE(noChildrenLeft());
}

TEST(PocketSphinx, TheTrimmedDictionaryRecognisesTheSameWords) {
    // The first transcription with a model leaves its trimmed dictionary in
    // the cache; the next one loads that instead of the full dictionary.
    const Engine e;
    const fs::path wav = testing::librivoxRecordings()[4];
    const auto first = e.engine.transcribe(wav, "en-US", {}, {});
    ASSERT_FALSE(first.empty());
    std::vector<fs::path> cached;
    for (const auto& f : fs::directory_iterator(e.cache.path())) cached.push_back(f.path());
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_LT(fs::file_size(cached[0]), fs::file_size(debianModels / "en-us" / "cmudict-en-us.dict") * 2 / 3);
    const auto written = fs::last_write_time(cached[0]);
    const auto second = e.engine.transcribe(wav, "en-US", {}, {});
    EXPECT_EQ(second, first);
    EXPECT_EQ(fs::last_write_time(cached[0]), written) << "read, not made again";

    // A damaged copy is passed over for the model's own dictionary: a
    // dictionary without a single word would load and recognise nothing.
    std::ofstream(cached[0], std::ios::binary | std::ios::trunc) << "nonsense\n";
    EXPECT_EQ(e.engine.transcribe(wav, "en-US", {}, {}), first);
}

TEST(PocketSphinx, TheUsersWordsAreHeardWhereSaidAndNowhereElse) {
    // "And Mr. John Dashwood had then leisure…": a name the model does not
    // know, heard as "john guess would" without the list.
    const Engine e;
    testing::TempDir temp;
    testing::ScopedEnv tmpdir("TMPDIR", temp.path());  // where sessions keep their files
    const auto recordings = testing::librivoxRecordings();
    const std::vector<std::string> list{"John Dashwood", "Quillane", "Zorvath", "\u2014", "\u05e9\u05dc\u05d5\u05dd"};
    const auto heard = [&](const fs::path& wav, const std::vector<std::string>& words) {
        std::string text;
        for (const auto& p : e.engine.begin("en-US", words)->transcribe(wav, {}, {})) {
            for (char c : p.text) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            text += ' ';
        }
        return text;
    };
    // The first time with the model's whole dictionary, then with its
    // trimmed copy from the cache.
    EXPECT_NE(heard(recordings[0], list).find("john dashwood "), std::string::npos);
    EXPECT_EQ(heard(recordings[0], {}).find("dashwood"), std::string::npos);
    EXPECT_NE(heard(recordings[0], list).find("john dashwood "), std::string::npos);
    for (std::size_t k = 1; k < recordings.size(); ++k) {
        const auto text = heard(recordings[k], list);
        for (const char* word : {"dashwood", "quillane", "zorvath"})
            EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
    std::string left;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) left += " " + entry.path().string();
    EXPECT_EQ(left, "") << "each session's files went with it";
    EXPECT_TRUE(noChildrenLeft());
}

TEST(PocketSphinx, CancellingStopsEveryWorker) {
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5);
    std::stop_source stop;
    const Engine e;
    EXPECT_THROW((void)Transcriber::transcribe(
                     e.engine, video, "en-US",
                     [&](const std::string&, std::optional<double> f) {
                         if (f && *f > 0) stop.request_stop();
                     },
                     stop.get_token(), "en"),
                 Cancelled);
    EXPECT_TRUE(noChildrenLeft());
}

}  // namespace
}  // namespace orvana
