#include "speech/aligner.h"

#include "model/builder.h"
#include "model/error.h"
#include "model/files.h"
#include "model/text.h"
#include "model/uuid.h"
#include "speech/locale.h"
#include "speech/pronunciation.h"
#include "speech/sequence.h"
#include "speech/worker.h"
#include "video/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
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

std::string number(double value) {
    char buf[64];
    return {buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6).ptr};
}

// The script's words as the recogniser knows them: every script word that
// can be pronounced gets a dictionary word of its own spelling ("w<k>",
// the same for words spoken alike, such as "The" and "the,"), whose
// pronunciation is that of the words it is spoken as.
struct Vocabulary {
    std::vector<int> ids;                 // per script word: its dictionary word, or -1 when it cannot be said
    std::vector<std::string> phones;      // per dictionary word
    [[nodiscard]] static std::string name(int id) { return "w" + std::to_string(id); }
    // The dictionary word a recogniser token stands for; -1 for others.
    [[nodiscard]] int id(std::string_view token) const {
        if (token.size() < 2 || token[0] != 'w') return -1;
        if (const auto paren = token.find('('); paren != std::string_view::npos) token = token.substr(0, paren);
        int v = -1;
        const auto r = std::from_chars(token.data() + 1, token.data() + token.size(), v);
        if (r.ec != std::errc{} || r.ptr != token.data() + token.size() || v < 0 ||
            v >= static_cast<int>(phones.size()))
            return -1;
        return v;
    }
};

// True when every letter of the text is a Latin one.
bool latin(std::string_view text) {
    bool all = true;
    text::forEachScalar(text, [&](char32_t c) {
        if (text::isLetter(c) && !(c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF))) all = false;
    });
    return all;
}

Vocabulary vocabulary(const std::vector<std::string>& words, const SpeechModel& model, const fs::path& worker,
                      std::stop_token stop) {
    const std::string language = SpeechLocale::parts(model.tag).language;
    std::vector<std::vector<std::string>> spoken;
    std::vector<std::string> forms;
    std::set<std::string> seen;
    for (const auto& w : words) {
        spoken.push_back(SpeechPronunciation::spokenForms(w, language));
        for (const auto& f : spoken.back())
            if (seen.insert(f).second) forms.push_back(f);
    }
    auto phones = SpeechPronunciation::lookup(model.dictionary, forms);
    // An English voice reads a word in another script letter by letter
    // ("Chinese letter, Chinese letter"), which is no help in finding it;
    // such a word is placed between its neighbours instead.
    const bool latinOnly = language == "en";
    std::vector<std::string> unknown;
    for (const auto& f : forms)
        if (!phones.contains(f) && (!latinOnly || latin(f))) unknown.push_back(f);
    if (!unknown.empty())
        for (auto& [form, p] : SpeechPronunciation::guess(unknown, model.tag, model.acoustic, stop, worker))
            phones.emplace(form, std::move(p));
    if (stop.stop_requested()) throw Cancelled();

    Vocabulary v;
    std::map<std::string, int> byKey;
    for (const auto& parts : spoken) {
        std::string key, said;
        bool known = !parts.empty();
        for (const auto& f : parts) {
            const auto it = phones.find(f);
            if (it == phones.end() || it->second.empty()) {
                known = false;
                break;
            }
            key += (key.empty() ? "" : " ") + f;
            said += (said.empty() ? "" : " ") + it->second;
        }
        if (!known) {
            v.ids.push_back(-1);
            continue;
        }
        const auto [it, added] = byKey.emplace(key, static_cast<int>(v.phones.size()));
        if (added) v.phones.push_back(said);
        v.ids.push_back(it->second);
    }
    return v;
}

std::string dictionaryText(const Vocabulary& v) {
    std::string out;
    for (std::size_t k = 0; k < v.phones.size(); ++k) out += Vocabulary::name(static_cast<int>(k)) + " " + v.phones[k] + "\n";
    return out;
}

// A bigram language model of the script in ARPA form: the word that
// follows in the script is by far the likeliest, any other word of the
// script stays possible (a skipped or repeated passage), and nothing else
// can be heard.
std::string languageModelText(const std::vector<int>& sequence, std::size_t vocabulary) {
    std::vector<double> unigram(vocabulary, 0);
    std::map<std::pair<int, int>, double> bigram;
    std::vector<double> following(vocabulary, 0);
    int previous = -1;  // <s>
    double starts = 1;
    for (const int id : sequence) {
        unigram[static_cast<std::size_t>(id)] += 1;
        if (previous >= 0) {
            bigram[{previous, id}] += 1;
            following[static_cast<std::size_t>(previous)] += 1;
        }
        previous = id;
    }
    const double total = static_cast<double>(sequence.size()) + static_cast<double>(vocabulary) + 1;
    constexpr double kept = 0.9;  // the share of a word's successors that follows the script
    std::string out = "\\data\\\nngram 1=" + std::to_string(vocabulary + 2) + "\nngram 2=" +
                      std::to_string(bigram.size() + (sequence.empty() ? 0 : 1)) + "\n\n\\1-grams:\n";
    const std::string backoff = number(std::log10(1 - kept));
    out += number(std::log10(starts / total)) + " </s> 0\n";
    out += "-99 <s> " + backoff + "\n";
    for (std::size_t k = 0; k < vocabulary; ++k)
        out += number(std::log10((unigram[k] + 1) / total)) + " " + Vocabulary::name(static_cast<int>(k)) + " " +
               (following[k] > 0 ? backoff : "0") + "\n";
    out += "\n\\2-grams:\n";
    if (!sequence.empty()) out += number(std::log10(kept)) + " <s> " + Vocabulary::name(sequence.front()) + "\n";
    for (const auto& [pair, count] : bigram)
        out += number(std::log10(kept * count / following[static_cast<std::size_t>(pair.first)])) + " " +
               Vocabulary::name(pair.first) + " " + Vocabulary::name(pair.second) + "\n";
    out += "\n\\end\\\n";
    return out;
}

struct Timing {
    double start = 0, end = 0;
};

// Runs a worker over the sound and returns what it heard.
SpeechWorker::Heard listen(const fs::path& program, SpeechWorker::Setup setup, const fs::path& wav,
                           const std::function<void(double)>& progress, std::stop_token stop) {
    SpeechWorker::WorkerProcess worker(program, std::move(setup));
    return SpeechWorker::collect(worker, wav, progress, std::move(stop));
}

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

std::optional<SpeechModel> modelFor(const std::string& tag, const std::vector<fs::path>& roots) {
    for (auto& m : findModels(roots))
        if (m.tag == tag) return m;
    return std::nullopt;
}

}  // namespace

std::vector<Word> align(const fs::path& wav, const std::vector<std::string>& words, const std::string& language,
                        const Progress& progress, std::stop_token stop, const Options& options,
                        std::optional<Span> within) {
    if (stop.stop_requested()) throw Cancelled();
    const std::string id = language.empty() ? "en-US" : language;
    const auto tag = SpeechLocale::canonicalTag(id);
    const auto model = tag ? modelFor(*tag, options.roots) : std::nullopt;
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
    const fs::path dictionary = folder.path / "script.dict", languageModel = folder.path / "script.arpa",
                   planFile = folder.path / "script.plan";
    files::writeAtomically(dictionary, dictionaryText(voc));
    files::writeAtomically(languageModel, languageModelText(sequence, voc.phones.size()));
    SpeechWorker::Setup setup;
    setup.model = *model;
    setup.model.languageModel = languageModel;
    setup.model.dictionary = dictionary;
    setup.workers = options.workers > 0 ? options.workers : PocketSphinxEngine::defaultWorkers();

    // First the script's words are listened for everywhere; those heard in
    // the script's order become anchors. A short stretch is aligned at once.
    const bool direct = within && region.end - region.start <= shortStretch;
    const double firstShare = direct ? 0 : 0.8;
    if (!direct) {
        const auto heard = listen(options.worker, setup, wav, [&](double f) { report(f * firstShare); }, stop);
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
        const auto heard =
            listen(options.worker, setup, wav, [&](double f) { report(firstShare + f * (1 - firstShare)); }, stop);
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
