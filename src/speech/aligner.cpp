#include "speech/aligner.h"

#include "model/builder.h"
#include "model/error.h"
#include "model/files.h"
#include "model/text.h"
#include "model/uuid.h"
#include "speech/locale.h"
#include "speech/script_model.h"
#include "speech/sequence.h"
#include "speech/worker.h"
#include "video/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <utility>

namespace orvana::ScriptAligner {

namespace {

namespace fs = std::filesystem;
using SpeechWorker::PlannedStretch;

// Stretches of sound with no anchor at either end that are longer than
// this are not searched for their words (the search would take long and
// rarely find them); their words are placed between their neighbours.
constexpr double longestStretch = 60;
// A stretch to re-time that is at most this long is aligned with a
// grammar straight away, without recognising it first.
constexpr double shortStretch = 30;

// Removes a folder of temporary files however the alignment ends.
struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() : path(fs::temp_directory_path() / ("orv-align-" + Uuid::random().text())) {
        fs::create_directories(path);
    }
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

struct Timing {
    double start = 0, end = 0;
};

// Runs workers over the sound, with the user's voice profile in the place
// of the model's own acoustic folder while it serves. Once the workers
// fail with it where they serve without it, the rest of the alignment
// goes without it, and the options' voiceUnusable hears of it once.
class Listener {
public:
    Listener(const Options& options, const std::string& tag)
        : options_(options), voice_(!options.voice.empty() && options.voiceLanguage == tag) {}

    // What the workers heard in `wav` with `setup` (for the model's own
    // acoustic folder).
    SpeechWorker::Heard operator()(const SpeechWorker::Setup& setup, const fs::path& wav,
                                   const std::function<void(double)>& progress, std::stop_token stop) {
        if (!voice_) {
            SpeechWorker::WorkerProcess worker(options_.worker, setup);
            return SpeechWorker::collect(worker, wav, progress, std::move(stop));
        }
        SpeechWorker::Setup adapted = setup;
        adapted.model.acoustic = options_.voice;
        SpeechWorker::WorkerProcess worker(options_.worker, adapted);
        return SpeechWorker::collectWithVoice(worker, options_.worker, setup, wav, progress, std::move(stop),
                                              [this](const std::string& why) {
                                                  voice_ = false;
                                                  if (options_.voiceUnusable) options_.voiceUnusable(why);
                                              });
    }

private:
    const Options& options_;
    bool voice_;  // still listening with the profile
};

// Places the words that have no time yet between their timed neighbours
// (or the ends of the region), by character count, then makes the times
// orderly: inside the region, starts never decreasing, ends at or after
// starts and before the next word's start.
std::vector<Word> place(const std::vector<std::string>& words, std::vector<std::optional<Timing>> timed, Span region) {
    const std::size_t n = words.size();
    std::vector<Word> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i].text = words[i];
    for (std::size_t i = 0; i < n;) {
        if (timed[i]) {
            out[i].start = timed[i]->start, out[i].end = timed[i]->end;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && !timed[j]) ++j;
        const double from = i > 0 ? out[i - 1].end : region.start;
        const double to = j < n ? timed[j]->start : region.end;
        std::vector<std::string> texts(words.begin() + static_cast<std::ptrdiff_t>(i),
                                       words.begin() + static_cast<std::ptrdiff_t>(j));
        const auto spread = CaptionBuilder::retime(texts, from, std::max(from, to));
        const double scale = spread.empty() || !(spread.back().end > from) || !(to > from)
                                 ? 0
                                 : (to - from) / (spread.back().end - from);
        for (std::size_t k = i; k < j; ++k) {
            out[k].start = from + (spread[k - i].start - from) * scale;
            out[k].end = from + (spread[k - i].end - from) * scale;
        }
        i = j;
    }
    double last = region.start;
    for (std::size_t i = 0; i < n; ++i) {
        auto& w = out[i];
        w.start = std::clamp(std::max(w.start, last), region.start, region.end);
        w.end = std::clamp(w.end, w.start, region.end);
        last = w.start;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) out[i].end = std::min(out[i].end, std::max(out[i + 1].start, out[i].start));
    return out;
}

// The model's own: the words are pronounced with its phones, which a
// profile adapted from it shares (Listener puts the profile in).
std::optional<SpeechModel> modelFor(const std::string& tag, const Options& options) {
    for (auto& m : findModels(options.roots))
        if (m.tag == tag) return m;
    return std::nullopt;
}

// What the worker listens with for a script: its words' dictionary and a
// language model of their order, written into `folder`.
SpeechWorker::Setup scriptSetup(const TemporaryFolder& folder, const Vocabulary& voc, const std::vector<int>& sequence,
                                const SpeechModel& model, const Options& options) {
    const fs::path dictionary = folder.path / "script.dict", languageModel = folder.path / "script.arpa";
    files::writeAtomically(dictionary, dictionaryText(voc));
    files::writeAtomically(languageModel, languageModelText(sequence, voc.phones.size()));
    SpeechWorker::Setup setup;
    setup.model = model;
    setup.model.languageModel = languageModel;
    setup.model.dictionary = dictionary;
    setup.workers = options.workers > 0 ? options.workers : PocketSphinxEngine::defaultWorkers();
    return setup;
}

}  // namespace

std::vector<Word> align(const fs::path& wav, const std::vector<std::string>& words, const std::string& language,
                        const Progress& progress, std::stop_token stop, const Options& options,
                        std::optional<Span> within) {
    if (stop.stop_requested()) throw Cancelled();
    const std::string id = language.empty() ? "en-US" : language;
    const auto tag = SpeechLocale::canonicalTag(id);
    const auto model = tag ? modelFor(*tag, options) : std::nullopt;
    if (!model) throw CaptionError::languageNotSupported(SpeechLocale::displayName(id, SpeechLocale::user()));
    const double length = SpeechAudio::wavDuration(wav);
    Span region{0, length};
    if (within) region = {std::clamp(within->start, 0.0, length), std::clamp(within->end, 0.0, length)};
    if (region.end < region.start) region.end = region.start;
    if (words.empty()) return {};

    double reported = 0;
    auto report = [&](double f) {
        if (!progress) return;
        f = std::clamp(f, 0.0, 1.0);
        if (f > reported) reported = f, progress(f);
    };

    const Vocabulary voc = vocabulary(words, *model, options.worker, stop);
    const std::size_t n = words.size();
    std::vector<std::optional<Timing>> timed(n);
    std::vector<int> sequence;       // the dictionary words of the script, in order
    std::vector<std::size_t> spoken;  // the script position of each
    for (std::size_t i = 0; i < n; ++i)
        if (voc.ids[i] >= 0) sequence.push_back(voc.ids[i]), spoken.push_back(i);
    if (sequence.empty() || !(region.end > region.start)) return place(words, timed, region);

    const TemporaryFolder folder;
    const fs::path planFile = folder.path / "script.plan";
    SpeechWorker::Setup setup = scriptSetup(folder, voc, sequence, *model, options);
    Listener listen(options, *tag);

    // First the script's words are listened for everywhere; those heard in
    // the script's order become anchors. A short stretch is aligned at once.
    const bool direct = within && region.end - region.start <= shortStretch;
    const double firstShare = direct ? 0 : 0.8;
    if (!direct) {
        const auto heard = listen(setup, wav, [&](double f) { report(f * firstShare); }, stop);
        std::vector<int> tokens;
        std::vector<Timing> at;
        for (const auto& utterance : heard.utterances)
            for (const auto& t : utterance) {
                const int v = voc.id(t.text);
                if (v < 0 || t.start < region.start - 0.05 || t.end > region.end + 0.05) continue;
                tokens.push_back(v);
                at.push_back({std::max(t.start, region.start), std::min(t.end, region.end)});
            }
        // A lone match among words heard otherwise is likely chance (a
        // "the" in the wrong place); a match next to another one is not.
        if (matchMemory(sequence.size(), tokens.size()) > matchMemoryLimit)
            throw std::runtime_error("The script is far longer than the speech: " + std::to_string(sequence.size()) +
                                     " words against some " + std::to_string(tokens.size()) +
                                     " heard. Use only the part of the script that is spoken in this video.");
        const auto pairs = matches(sequence, tokens, stop);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const auto [i, j] = pairs[k];
            const bool before = k > 0 && pairs[k - 1] == std::pair{i - 1, j - 1};
            const bool after = k + 1 < pairs.size() && pairs[k + 1] == std::pair{i + 1, j + 1};
            if (before || after || sequence.size() <= 2) timed[spoken[i]] = at[j];
        }
    }

    // Then every stretch of script words between anchors that has room in
    // the sound is aligned on its own, all of them at once.
    const double rate = 16000;
    std::vector<PlannedStretch> plan;
    std::vector<std::vector<std::size_t>> members;  // the script positions of each stretch's words
    for (std::size_t i = 0; i < n;) {
        if (timed[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && !timed[j]) ++j;
        const double from = i > 0 ? timed[i - 1]->end : region.start;
        const double to = j < n ? timed[j]->start : region.end;
        PlannedStretch stretch;
        std::vector<std::size_t> positions;
        for (std::size_t k = i; k < j; ++k)
            if (voc.ids[k] >= 0) {
                stretch.words.push_back(Vocabulary::name(voc.ids[k]));
                positions.push_back(k);
            }
        const double room = to - from;
        if (!positions.empty() && room >= 0.05 * double(positions.size()) && room <= longestStretch) {
            stretch.span = {static_cast<std::size_t>(from * rate), static_cast<std::size_t>(to * rate)};
            plan.push_back(std::move(stretch));
            members.push_back(std::move(positions));
        }
        i = j;
    }
    if (!plan.empty()) {
        files::writeAtomically(planFile, SpeechWorker::planText(plan));
        setup.plan = planFile;
        const auto heard = listen(setup, wav, [&](double f) { report(firstShare + f * (1 - firstShare)); }, stop);
        for (std::size_t k = 0; k < plan.size() && k < heard.utterances.size(); ++k) {
            const auto& positions = members[k];
            std::size_t next = 0;
            for (const auto& t : heard.utterances[k]) {
                const int v = voc.id(t.text);
                if (v < 0) continue;
                while (next < positions.size() && voc.ids[positions[next]] != v) ++next;
                if (next == positions.size()) break;
                timed[positions[next++]] = Timing{t.start, t.end};
            }
        }
    }
    report(1);
    return place(words, timed, region);
}

std::vector<double> matchShares(const fs::path& wav, const std::vector<Passage>& passages, const std::string& language,
                                std::stop_token stop, const Options& options) {
    if (stop.stop_requested()) throw Cancelled();
    const std::string id = language.empty() ? "en-US" : language;
    const auto tag = SpeechLocale::canonicalTag(id);
    const auto model = tag ? modelFor(*tag, options) : std::nullopt;
    if (!model) throw CaptionError::languageNotSupported(SpeechLocale::displayName(id, SpeechLocale::user()));
    std::vector<double> shares(passages.size(), 0.0);
    if (passages.empty()) return shares;

    std::vector<std::string> all;
    for (const auto& p : passages) all.insert(all.end(), p.words.begin(), p.words.end());
    const Vocabulary voc = vocabulary(all, *model, options.worker, stop);
    std::vector<int> sequence;
    for (const int v : voc.ids)
        if (v >= 0) sequence.push_back(v);
    if (sequence.empty()) return shares;

    // The sound is recognised as the aligner's first pass does, with the
    // words of all the passages possible anywhere; a passage's words heard
    // in its own stretch, in its order, are the ones found. A wrong text
    // is heard as the words actually said where they are among the
    // passages', or as scattered words that do not follow it.
    const TemporaryFolder folder;
    const SpeechWorker::Setup setup = scriptSetup(folder, voc, sequence, *model, options);
    const auto heard = Listener(options, *tag)(setup, wav, {}, stop);
    std::size_t first = 0;
    for (std::size_t k = 0; k < passages.size(); ++k) {
        const auto& p = passages[k];
        std::vector<int> said;
        for (std::size_t i = 0; i < p.words.size(); ++i)
            if (const int v = voc.ids[first + i]; v >= 0) said.push_back(v);
        first += p.words.size();
        std::vector<int> tokens;
        for (const auto& utterance : heard.utterances)
            for (const auto& t : utterance) {
                const int v = voc.id(t.text);
                if (v >= 0 && t.start >= p.span.start - 0.05 && t.end <= p.span.end + 0.05) tokens.push_back(v);
            }
        if (said.empty() || tokens.empty() || p.words.empty()) continue;
        shares[k] = double(matches(said, tokens, stop).size()) / double(p.words.size());
    }
    return shares;
}

std::vector<Word> alignVideo(const fs::path& video, const std::vector<std::string>& words, const std::string& languageID,
                             const Transcriber::Status& status, std::stop_token stop, const Options& options,
                             std::optional<Span> within) {
    std::mutex mutex;
    auto say = [&](const std::string& text, std::optional<double> f) {
        std::lock_guard lock(mutex);
        if (status) status(text, f);
    };
    say("Getting the sound from the video…", std::nullopt);
    struct Removed {
        fs::path path;
        ~Removed() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    };
    // A stretch is taken out of the video on its own, which for one
    // caption line of a long video is all the difference.
    VideoPipeline::SoundExcerpt sound;
    if (within) sound = VideoPipeline::extractAudio(video, within->start, within->end, stop);
    else sound.wav = VideoPipeline::extractAudio(video, stop);
    const Removed audio{sound.wav};
    if (stop.stop_requested()) throw Cancelled();
    say("Matching your script to the speech…", 0.0);
    std::optional<Span> inside;
    if (within) inside = Span{within->start - sound.start, within->end - sound.start};
    auto timed = align(
        audio.path, words, languageID, [&](double f) { say("Matching your script to the speech…", f); }, stop,
        options, inside);
    for (auto& w : timed) w.start += sound.start, w.end += sound.start;
    return timed;
}

}  // namespace orvana::ScriptAligner
