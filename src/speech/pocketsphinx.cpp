/*
 * Recognises speech through worker programs and makes caption pieces of what they hear.
 * PocketSphinxEngine::begin picks the installed model for a language, gathers its dictionary,
 * vocabulary and worker settings in a Setup, and gives that to a session along with the temporary
 * folder the Setup points into. The session's transcribe collects utterances from the worker, and
 * piecesOf turns them into readable words and fillers in time order. PocketSphinxEngine::pieces
 * takes the same last step for utterances kept in a journal, with no worker involved.
 */
#include "speech/pocketsphinx.h"

#include "model/error.h"
#include "model/text.h"
#include "speech/confidence.h"
#include "speech/dictionary_cache.h"
#include "speech/locale.h"
#include "speech/readable.h"
#include "speech/vocabulary.h"
#include "speech/worker.h"
#include "speech/worker_protocol.h"

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <memory>
#include <set>
#include <string_view>

namespace orvana {

namespace fs = std::filesystem;

namespace {

bool executable(const fs::path& file) {
    std::error_code ec;
    // A folder can pass the X_OK test as well, hence the check for a regular file first.
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has. The call fails when the machine has more than the fixed-size set can hold; then
    // the number of cores online is used.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// A private folder for a session's files, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp writes the folder's real name over the X's, so it needs a string it may change,
        // and it creates the folder with access for its owner only.
        std::string pattern = (fs::temp_directory_path() / "orvana-words-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    // A copy would be a second owner, and the first one destroyed would delete the folder under
    // the other.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ec;
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        fs::remove_all(path_, ec);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The words of the user's vocabulary entries, in lower case.
std::set<std::string> listedWords(const std::vector<std::string>& vocabulary) {
    std::set<std::string> listed;
    // An entry may hold several words: "New York" lists "new" and "york", since the decoder's
    // tokens are looked up one word at a time.
    for (const auto& entry : vocabulary)
        for (auto& w : text::splitWhiteSpace(entry)) listed.insert(text::lowercaseAscii(std::move(w)));
    return listed;
}

// How sure the decoder may be of a word it heard.
std::optional<double> confidence(const SpeechWorker::Token& t, const std::string& word, const std::set<std::string>& listed) {
    // Without the decoder's cues there is nothing to estimate from, and the piece carries no
    // confidence rather than a low one.
    if (!t.cues) return std::nullopt;
    // A word the user listed counts as known just as a common one does. The list is in lower case,
    // so the word is lowered before the lookup.
    const bool known = SpeechConfidence::common(word) || listed.contains(text::lowercaseAscii(word));
    return SpeechConfidence::estimate({*t.cues, t.end - t.start, known});
}

class PocketSphinxSession final : public SpeechEngine::Session {
public:
    // `setup` is for the model's own acoustic folder; with `voice`, the
    // worker starts with that one in its place.
    PocketSphinxSession(const fs::path& program, const SpeechWorker::Setup& setup, const fs::path& voice,
                        std::function<void(const std::string&)> voiceUnusable,
                        std::unique_ptr<TemporaryFolder> files = nullptr, const std::vector<std::string>& vocabulary = {})
        : program_(program), plain_(setup), voice_(!voice.empty()), voiceUnusable_(std::move(voiceUnusable)),
          files_(std::move(files)), listed_(listedWords(vocabulary)), worker_(program, withAcoustic(setup, voice)) {}

    std::vector<CaptionBuilder::Piece> transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                  std::stop_token stop) override {
        return transcribe(wav, progress, std::move(stop), nullptr);
    }
    std::vector<CaptionBuilder::Piece> transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                  std::stop_token stop, SpeechJournal::Writer& journal) override {
        return transcribe(wav, progress, std::move(stop), &journal);
    }

private:
    std::vector<CaptionBuilder::Piece> transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                  std::stop_token stop, SpeechJournal::Writer* journal);

    // The setup is taken by value, so changing the acoustic folder here leaves plain_ with the
    // model's own.
    static SpeechWorker::Setup withAcoustic(SpeechWorker::Setup setup, const fs::path& acoustic) {
        if (!acoustic.empty()) setup.model.acoustic = acoustic;
        return setup;
    }

    fs::path program_;
    SpeechWorker::Setup plain_;
    bool voice_;  // the worker started with the user's voice profile
    std::function<void(const std::string&)> voiceUnusable_;
    std::unique_ptr<TemporaryFolder> files_;  // outlives the workers that read it
    std::set<std::string> listed_;            // the words of the user's entries, in lower case
    // Declared last, so it is destroyed first, before files_ deletes the folder its setup points
    // into.
    SpeechWorker::WorkerProcess worker_;
};

// Tokens that are neither a filler nor a spoken word are dropped. An end past the sound's length
// is cut back to it: 12.04 in 12.0 seconds of sound becomes 12.0.
std::vector<CaptionBuilder::Piece> piecesOf(const SpeechWorker::Heard& heard, const std::string& tag,
                                            const std::set<std::string>& listed) {
    std::vector<CaptionBuilder::Piece> pieces;
    // Fillers are kept apart while the words are made readable (a sentence
    // must not end on an "um"), then put back in time order; the
    // transcriber tells them by their text.
    std::vector<CaptionBuilder::Piece> fillers;
    for (const auto& tokens : heard.utterances)
        for (const auto& t : tokens) {
            if (auto filler = SpeechText::fillerWord(t.text))
                fillers.push_back({*filler, t.start, std::min(t.end, heard.seconds), confidence(t, *filler, listed)});
            else if (auto word = SpeechText::spokenWord(t.text))
                pieces.push_back({*word, t.start, std::min(t.end, heard.seconds), confidence(t, *word, listed)});
        }
    pieces = SpeechText::readable(std::move(pieces), tag);
    // Kept as a count, not an iterator, because the insert below may move the pieces to new
    // memory.
    const auto middle = static_cast<std::ptrdiff_t>(pieces.size());
    pieces.insert(pieces.end(), fillers.begin(), fillers.end());
    // Both halves must already be in order of their start, which is why utterances have to come in
    // time order. Where a word and a filler start together, the word stays first.
    std::inplace_merge(pieces.begin(), pieces.begin() + middle, pieces.end(),
                       [](const CaptionBuilder::Piece& a, const CaptionBuilder::Piece& b) { return a.start < b.start; });
    return pieces;
}

std::vector<CaptionBuilder::Piece> PocketSphinxSession::transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                                   std::stop_token stop, SpeechJournal::Writer* journal) {
    // Stays empty without a journal, and keep is then null. The callback holds the caller's
    // journal by pointer, which is enough as the journal outlives this call.
    std::optional<SpeechWorker::Keeping> keeping;
    if (journal) keeping = SpeechWorker::Keeping{journal->before(), [journal](const SpeechWorker::Kept& k) { journal->add(k); }};
    const auto* keep = keeping ? &*keeping : nullptr;
    // With a voice, plain_ goes along whole, still naming the model's own acoustic folder and
    // carrying the skip path; otherwise the skip path is passed by itself.
    const auto heard = voice_ ? SpeechWorker::collectWithVoice(worker_, program_, plain_, wav, progress, std::move(stop),
                                                               voiceUnusable_, keep)
                              : SpeechWorker::collect(worker_, wav, progress, std::move(stop), {}, keep, plain_.skip);
    if (journal) journal->flush();
    return piecesOf(heard, plain_.model.tag, listed_);
}

}  // namespace

std::vector<CaptionBuilder::Piece> PocketSphinxEngine::pieces(const SpeechJournal::Journal& journal) {
    SpeechWorker::Heard heard;
    heard.seconds = journal.job.seconds;
    // In time order, as the workers' utterances are.
    std::vector<const SpeechWorker::Kept*> order;
    // Pointers are sorted so that the journal stays untouched and its entries need no copying;
    // they are valid only as long as the journal is.
    for (const auto& k : journal.heard) order.push_back(&k);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->span.begin < b->span.begin; });
    for (const auto* k : order) heard.utterances.push_back(k->tokens);
    // Language and vocabulary come from the journal's own job, not from this engine's options, so
    // the words are judged by the settings they were heard under.
    return piecesOf(heard, journal.job.language, listedWords(journal.job.vocabulary));
}

// Joins path and modification time of the model's three parts, so the text changes when one of
// them is replaced at another time or found elsewhere. The voice profile is added only for the
// language it belongs to. Empty when no model fits the language.
std::string PocketSphinxEngine::identity(const std::string& language) const {
    const auto tag = SpeechLocale::canonicalTag(language);
    auto stamp = [](const fs::path& p) {
        std::error_code ec;
        const auto t = fs::last_write_time(p, ec);
        // A time that cannot be read becomes "-", which keeps the path in the text.
        return p.string() + "@" + (ec ? std::string("-") : std::to_string(t.time_since_epoch().count()));
    };
    for (const auto& m : findModels(roots_)) {
        if (!tag || m.tag != *tag) continue;
        std::string out = stamp(m.acoustic) + " " + stamp(m.languageModel) + " " + stamp(m.dictionary);
        if (!options_.voice.empty() && m.tag == options_.voiceLanguage) out += " voice " + stamp(options_.voice);
        return out;
    }
    return {};
}

fs::path standardWorkerProgram() {
    constexpr const char* name = "orvana-speech-worker";
    std::vector<fs::path> places;
    std::error_code ec;
    // For a program at /usr/bin/orvana the first places are /usr/bin/orvana-speech-worker and
    // /usr/libexec/orvana/orvana-speech-worker. If the link cannot be read, only the two built-in
    // paths are tried.
    if (const fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec) {
        places.push_back(self.parent_path() / name);
        places.push_back(self.parent_path().parent_path() / "libexec" / "orvana" / name);
    }
    places.emplace_back(ORVANA_SPEECH_WORKER_INSTALLED);
    places.emplace_back(ORVANA_SPEECH_WORKER_BUILT);
    for (const auto& p : places)
        if (executable(p)) return p;
    // Nothing executable was found. The last path is returned all the same, so a result is no
    // proof that the program exists.
    return places.back();
}

PocketSphinxEngine::PocketSphinxEngine(std::vector<fs::path> roots) : PocketSphinxEngine(std::move(roots), {}) {}

PocketSphinxEngine::PocketSphinxEngine(std::vector<fs::path> roots, Options options)
    : roots_(std::move(roots)), options_(options) {}

// One worker per usable core, at most four: 2 cores give 2, 16 give 4.
int PocketSphinxEngine::defaultWorkers() { return std::min(availableCores(), 4); }

std::vector<std::string> PocketSphinxEngine::languages() const {
    std::vector<std::string> tags;
    for (auto& m : findModels(roots_)) tags.push_back(std::move(m.tag));
    return tags;
}

std::unique_ptr<SpeechEngine::Session> PocketSphinxEngine::begin(const std::string& language) const {
    return begin(language, {});
}

std::unique_ptr<SpeechEngine::Session> PocketSphinxEngine::begin(const std::string& language,
                                                                 const std::vector<std::string>& vocabulary) const {
    const auto tag = SpeechLocale::canonicalTag(language);
    for (auto& m : findModels(roots_)) {
        // Text that is no language tag matches no model, so it ends in the same error below as a
        // language without one.
        if (!tag || m.tag != *tag) continue;
        SpeechWorker::Setup setup;
        // m is emptied here; from now on the model is read from setup.model.
        setup.model = std::move(m);
        setup.workers = options_.workers > 0 ? options_.workers : defaultWorkers();
        setup.split = options_.split;
        const fs::path key = trimmedDictionaryKey(setup.model, options_.cache);
        setup.trimmed = SpeechDictionaryCache::find(key);
        // Must be settled before the vocabulary step, which may put this session's own dictionary
        // into setup.trimmed and so hide that the cache had none.
        if (setup.trimmed.empty()) setup.newTrimmed = key;
        // The user's words are pronounced with the model's own phones,
        // which a profile adapted from it shares, damaged or not.
        // The folder also holds the list of utterances heard before, when
        // the session takes up a journal.
        auto folder = std::make_unique<TemporaryFolder>();
        setup.skip = folder->path() / "skip";
        if (!vocabulary.empty()) {
            const fs::path base = setup.trimmed.empty() ? setup.model.dictionary : setup.trimmed;
            try {
                // Both fields are set only once write has returned files, so a failure or an empty
                // result leaves the setup as it was.
                if (const auto files = SpeechVocabulary::write(vocabulary, setup.model, base, folder->path(), {},
                                                               options_.worker)) {
                    setup.trimmed = files->dictionary;
                    setup.vocabulary = files->languageModel;
                }
            } catch (const std::runtime_error&) {
                // Recognition goes on without the words rather than not at all.
            }
        }
        // The comparison is exact and the model's tag is canonical, so voiceLanguage has to be
        // written "en-US"; "en_us" would leave the profile unused.
        const bool voice = !options_.voice.empty() && setup.model.tag == options_.voiceLanguage;
        // The session takes over the folder, as setup holds mere paths into it. If something
        // throws before this, the folder is removed on the way out.
        return std::make_unique<PocketSphinxSession>(options_.worker, setup, voice ? options_.voice : fs::path(),
                                                     options_.voiceUnusable, std::move(folder), vocabulary);
    }
    throw CaptionError::speechUnavailable();
}

}  // namespace orvana
