#include "speech/decoder.h"

#include "speech/dictionary_cache.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/ngram_model.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::SpeechWorker {

namespace fs = std::filesystem;

namespace {

struct Shared {
    std::atomic<std::uint32_t> next{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the counter is shared between processes");

// What all workers share once the sound is read.
struct Work {
    const SpeechAudio::Pcm* pcm;
    const std::vector<SpeechAudio::Span>* utterances;
    const std::vector<std::size_t>* order;  // the order to take the utterances in
    const std::vector<PlannedStretch>* plan;  // the words of each utterance, when planned; else null
    Shared* shared;
};

struct ConfigFree {
    void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct DecoderFree {
    void operator()(ps_decoder_t* d) const { ps_free(d); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

// Makes the decoder look only for `words` in their order: a grammar with a
// state before each word and one after the last, where a word may be left
// out (at a cost, so only when the sound has no room for it). The decoder
// itself allows pauses and noises in every state.
bool searchFor(ps_decoder_t* ps, const std::vector<std::string>& words) {
    logmath_t* lmath = ps_get_logmath(ps);
    const float lw = cmd_ln_float32_r(ps_get_config(ps), "-lw");
    const auto n = static_cast<int32>(words.size());
    fsg_model_t* fsg = fsg_model_init("stretch", lmath, lw, n + 1);
    if (!fsg) return false;
    fsg->start_state = 0;
    fsg->final_state = n;
    const auto cost = [&](double p) { return static_cast<int32>(logmath_log(lmath, p) * lw); };
    for (int32 i = 0; i < n; ++i) {
        const int32 wid = fsg_model_word_add(fsg, words[static_cast<std::size_t>(i)].c_str());
        fsg_model_trans_add(fsg, i, i + 1, cost(0.99), wid);
        fsg_model_null_trans_add(fsg, i, i + 1, cost(1e-4));
    }
    // A search of the same name replaces the one before. The grammar is
    // left to the decoder (a few kilobytes that end with the process).
    return ps_set_fsg(ps, "stretch", fsg) == 0 && ps_set_search(ps, "stretch") == 0;
}

// Hypotheses of the n-best list that a word's Cues::kept counts.
constexpr int nbestSize = 10;

// A word of the utterance's best path while its cues are gathered.
struct HeardWord {
    Token token;
    int first, frames;  // its frames in the utterance
};

// The dictionary word without its variant marker: "read(2)" is "read".
std::string_view baseWord(std::string_view word) {
    if (word.ends_with(')'))
        if (const auto open = word.rfind('('); open != std::string_view::npos && open > 0) word = word.substr(0, open);
    return word;
}

// Whether another path's word `base` (a dictionary word without its
// variant marker), over frames sf…ef, is the heard word: the same word over
// more than half of its frames.
bool holds(const HeardWord& heard, std::string_view base, int sf, int ef) {
    const int from = std::max(sf, heard.first), to = std::min(ef, heard.first + heard.frames - 1);
    return 2 * (to - from + 1) > heard.frames && baseWord(heard.token.text) == base;
}

// Fills in the words' Cues::overlap from the utterance's lattice, whose
// link posteriors the best path search has computed (the decoder keeps
// the lattice it made for the segments).
void overlaps(ps_decoder_t* ps, std::vector<HeardWord>& words) {
    ps_lattice_t* dag = ps_get_lattice(ps);  // the decoder's
    if (!dag) return;
    logmath_t* lmath = ps_get_logmath(ps);
    std::vector<std::vector<double>> sums(words.size());
    std::vector<double> total(static_cast<std::size_t>(std::max(ps_lattice_n_frames(dag), 0)), 0.0);
    std::vector<std::string_view> bases(words.size());
    // The posteriors of each word through the middle frame of each heard one.
    std::vector<std::vector<std::pair<std::string_view, double>>> middle(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        sums[k].assign(static_cast<std::size_t>(words[k].frames), 0.0);
        bases[k] = baseWord(words[k].token.text);
    }
    for (ps_latnode_iter_t* n = ps_latnode_iter(dag); n; n = ps_latnode_iter_next(n)) {
        ps_latnode_t* node = ps_latnode_iter_node(n);
        const char* word = ps_latnode_baseword(dag, node);
        if (!word) continue;
        for (ps_latlink_iter_t* l = ps_latnode_exits(node); l; l = ps_latlink_iter_next(l)) {
            ps_latlink_t* link = ps_latlink_iter_link(l);
            int16 sf = 0;
            const int ef = ps_latlink_times(link, &sf);
            int32 ascr = 0;
            const double posterior = logmath_exp(lmath, ps_latlink_prob(dag, link, &ascr));
            for (int t = std::max<int>(sf, 0); t <= ef && t < static_cast<int>(total.size()); ++t)
                total[static_cast<std::size_t>(t)] += posterior;
            for (std::size_t k = 0; k < words.size(); ++k) {
                const int from = std::max<int>(sf, words[k].first), to = std::min(ef, words[k].first + words[k].frames - 1);
                if (const int mid = words[k].first + words[k].frames / 2; sf <= mid && mid <= ef) {
                    auto& m = middle[k];
                    const auto at = std::find_if(m.begin(), m.end(), [&](const auto& e) { return e.first == word; });
                    if (at == m.end()) m.emplace_back(word, posterior);
                    else at->second += posterior;
                }
                if (from > to || bases[k] != word) continue;
                for (int t = from; t <= to; ++t) sums[k][static_cast<std::size_t>(t - words[k].first)] += posterior;
            }
        }
    }
    // The lattice's posteriors need not add up to 1 over a frame; the
    // word's share of what all links through the frame have is its part.
    for (std::size_t k = 0; k < words.size(); ++k)
        if (auto& c = words[k].token.cues) {
            double most = 0;
            for (std::size_t i = 0; i < sums[k].size(); ++i) {
                const std::size_t t = static_cast<std::size_t>(words[k].first) + i;
                if (t < total.size() && total[t] > 0) most = std::max(most, sums[k][i] / total[t]);
            }
            c->overlap = std::clamp(most, 0.0, 1.0);
            double all = 0, spread = 0;
            for (const auto& [w, p] : middle[k]) all += p;
            for (const auto& [w, p] : middle[k])
                if (p > 0 && all > 0) spread -= p / all * std::log(p / all);
            c->spread = spread;
        }
}

// Fills in the words' Cues::kept: the share of the utterance's best
// hypotheses, at most `most` of them from the lattice's n-best list, that
// hold the word over most of its frames.
void nbestShares(ps_decoder_t* ps, std::vector<HeardWord>& words, int most) {
    ps_nbest_t* nbest = ps_nbest(ps);
    if (!nbest) return;
    std::vector<int> counts(words.size(), 0);
    int seen = 0;
    for (; nbest && seen < most; nbest = ps_nbest_next(nbest)) {
        ++seen;
        std::vector<bool> held(words.size(), false);
        for (ps_seg_t* s = ps_nbest_seg(nbest); s; s = ps_seg_next(s)) {
            const char* word = ps_seg_word(s);
            int sf = 0, ef = 0;
            ps_seg_frames(s, &sf, &ef);
            if (!word) continue;
            const std::string_view base = baseWord(word);
            for (std::size_t k = 0; k < words.size(); ++k) held[k] = held[k] || holds(words[k], base, sf, ef);
        }
        for (std::size_t k = 0; k < words.size(); ++k) counts[k] += held[k] ? 1 : 0;
    }
    if (nbest) ps_nbest_free(nbest);
    if (seen == 0) return;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (auto& c = words[k].token.cues) c->kept = double(counts[k]) / seen;
}

// Fills in the words' Cues::lighter and heavier: the lattice's best path
// again with the language model's weight scaled by a half and by two.
// Searching the lattice again is cheap beside decoding; it changes the
// lattice's best-path scores, so it comes after the posteriors are read.
void otherPaths(ps_decoder_t* ps, std::vector<HeardWord>& words) {
    ps_lattice_t* dag = ps_get_lattice(ps);
    ngram_model_t* lm = ps_get_lm(ps, ps_get_search(ps));
    if (!dag || !lm) return;
    cmd_ln_t* config = ps_get_config(ps);
    const float ratio = cmd_ln_float32_r(config, "-bestpathlw") / cmd_ln_float32_r(config, "-lw");
    const float ascale = cmd_ln_float32_r(config, "-ascale");
    for (const float scale : {0.5f, 2.0f}) {
        std::vector<bool> held(words.size(), false);
        for (ps_latlink_t* link = ps_lattice_bestpath(dag, lm, ratio * scale, ascale); link; link = ps_latlink_pred(link)) {
            const char* word = ps_latlink_baseword(dag, link);
            int16 sf = 0;
            const int ef = ps_latlink_times(link, &sf);
            if (!word) continue;
            for (std::size_t k = 0; k < words.size(); ++k) held[k] = held[k] || holds(words[k], word, sf, ef);
        }
        for (std::size_t k = 0; k < words.size(); ++k)
            if (auto& c = words[k].token.cues) (scale < 1 ? c->lighter : c->heavier) = held[k];
    }
}

// Decodes one utterance. The cepstral mean normalisation is primed with the
// mean of the whole utterance, which is what a decoder fed the utterance in
// one call would use; feeding it in small blocks instead keeps each call
// short, so progress flows while it decodes.
// The words it recognised carry the decoder's cues when they were
// `guessed` (not given by a plan).
bool decodeUtterance(ps_decoder_t* ps, const std::int16_t* samples, std::size_t count, std::size_t begin,
                     int rate, Reporter& out, std::uint32_t index, bool guessed) {
    fe_t* fe = ps_get_fe(ps);  // borrowed from the decoder
    const int width = fe_get_output_size(fe);
    constexpr int rows = 256;
    std::vector<mfcc_t> cep(static_cast<std::size_t>(rows * width));
    std::vector<mfcc_t*> row(rows);
    for (int r = 0; r < rows; ++r) row[static_cast<std::size_t>(r)] = cep.data() + r * width;
    std::vector<double> sum(static_cast<std::size_t>(width), 0.0);
    long frames = 0;
    auto add = [&](int n) {
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < width; ++k) sum[static_cast<std::size_t>(k)] += row[static_cast<std::size_t>(r)][k];
        frames += n;
    };
    if (fe_start_utt(fe) < 0) return false;
    const std::int16_t* p = samples;
    std::size_t left = count;
    while (left > 0) {
        int32 n = rows;
        const std::size_t before = left;
        if (fe_process_frames(fe, &p, &left, row.data(), &n, nullptr) < 0) return false;
        add(n);
        if (n == 0 && left == before) break;
    }
    int32 tail = 0;
    if (fe_end_utt(fe, row[0], &tail) < 0) return false;
    add(tail);
    if (frames > 0) {
        std::vector<mfcc_t> mean(static_cast<std::size_t>(width));
        for (int k = 0; k < width; ++k)
            mean[static_cast<std::size_t>(k)] = FLOAT2MFCC(sum[static_cast<std::size_t>(k)] / double(frames));
        cmn_live_set(ps_get_feat(ps)->cmn_struct, mean.data());
    }

    // A fresh stream makes frame numbers count from this utterance's start.
    if (ps_start_stream(ps) < 0 || ps_start_utt(ps) < 0) return false;
    const std::size_t block = static_cast<std::size_t>(rate) / 10;
    for (std::size_t at = 0; at < count; at += block) {
        const std::size_t n = std::min(block, count - at);
        if (ps_process_raw(ps, samples + at, n, FALSE, FALSE) < 0) return false;
        out.send(Decoded{n});
    }
    if (ps_end_utt(ps) < 0) return false;

    const double frameRate = cmd_ln_int32_r(ps_get_config(ps), "-frate");
    const double offset = double(begin) / rate;
    // The segments come from the word lattice's best path, whose link
    // posteriors the decoder has just computed; reading them costs nothing.
    logmath_t* lmath = ps_get_logmath(ps);
    std::vector<HeardWord> heard;
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int sf = 0, ef = 0;
        ps_seg_frames(s, &sf, &ef);
        const char* word = ps_seg_word(s);
        if (!word || !*word || std::strpbrk(word, " \n\r\t")) continue;
        Token t{index, offset + sf / frameRate, offset + (ef + 1) / frameRate, word, std::nullopt};
        if (guessed) {
            int32 ascr = 0, lscr = 0, lback = 0;
            Cues c;
            c.posterior = std::clamp(logmath_exp(lmath, ps_seg_prob(s, &ascr, &lscr, &lback)), 0.0, 1.0);
            c.backoff = lback;
            if (char* phones = ps_lookup_word(ps, word)) {
                c.phones = 1 + static_cast<int>(std::count(phones, phones + std::strlen(phones), ' '));
                ckd_free(phones);
            }
            t.cues = c;
        }
        heard.push_back({std::move(t), sf, std::max(1, ef - sf + 1)});
    }
    if (guessed) overlaps(ps, heard), otherPaths(ps, heard), nbestShares(ps, heard, nbestSize);
    for (const auto& h : heard) out.send(h.token);
    out.send(Finished{index});
    return true;
}

// What the library says while the model loads. Its first complaint names
// the cause ("Failed to read density data from file '…/means'"); the ones
// after it only follow from it. A complaint that names no file ("Header
// format error") gets the model file the library said it was reading. A
// model it cannot load ends in a Refused report with that complaint, so
// the caller can tell the user which file is damaged: when loading fails,
// or at once on a fatal complaint, after which the library ends the
// process.
struct Loading {
    Loading(Reporter& reporter, const fs::path& acoustic) : out(&reporter), folder(acoustic.string()) {}
    Reporter* out;
    std::string folder;       // the acoustic model's, as the library names its files
    bool on = false;          // a model is loading
    std::string reading;      // the file of the folder the library said it reads, last
    std::string complaint;    // the first of this load, without the library's source position

    void start() { on = true, reading.clear(), complaint.clear(); }
    void refuse() { out->send(Refused{complaint.empty() ? "the speech library could not load it" : complaint}); }

    void heard(err_lvl_t level, std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
        if (level != ERR_ERROR && level != ERR_FATAL) {
            // "Reading mixture gaussian parameter: /…/acoustic/variances"
            if (const auto at = text.find(folder); !folder.empty() && at != std::string::npos)
                reading = text.substr(at);
            return;
        }
        if (!complaint.empty()) return;
        // "\"ms_gauden.c\", line 224: Failed to read …": the part after the
        // source position is the library's own sentence.
        std::string_view s = text;
        if (const auto at = s.find("\", line "); at != std::string_view::npos)
            if (const auto colon = s.find(": ", at); colon != std::string_view::npos) s.remove_prefix(colon + 2);
        complaint = s;
        if (!reading.empty() && complaint.find(folder) == std::string::npos) complaint = reading + ": " + complaint;
    }
};

// The library's messages come here instead of to a log; only those of a
// model loading are looked at.
void heard(void* loading, err_lvl_t level, const char* format, ...) {
    auto& l = *static_cast<Loading*>(loading);
    if (!l.on || level == ERR_DEBUG) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    l.heard(level, text);
    if (level == ERR_FATAL) l.refuse();
}

// Writes the model's trimmed dictionary under `key`.
void writeTrimmedDictionary(ps_decoder_t* ps, const SpeechModel& model, const fs::path& key) {
    // The decoder's own copy of the language model numbers its words by the
    // dictionary; a fresh read lists the model's own vocabulary.
    std::set<std::string> known;
    ngram_model_t* lm = ngram_model_read(nullptr, model.languageModel.c_str(), NGRAM_AUTO, ps_get_logmath(ps));
    if (!lm) return;
    const std::uint32_t unigrams = ngram_model_get_counts(lm)[0];
    for (std::uint32_t i = 0; i < unigrams; ++i)
        if (const char* w = ngram_word(lm, static_cast<int32>(i))) known.insert(w);
    ngram_model_free(lm);
    SpeechDictionaryCache::write(key, model.dictionary, known);
}

Decoder loadDecoder(const SpeechModel& model, const fs::path& dictionary) {
    const std::string hmm = model.acoustic.string(), lm = model.languageModel.string(), dict = dictionary.string();
    // Utterances come already cut at pauses, so the decoder's own silence
    // removal is off. The second, flat-lexicon search pass is off too: on
    // our recordings it costs an eighth of the decoding time and makes as
    // many words right as it makes wrong.
    std::unique_ptr<cmd_ln_t, ConfigFree> config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm",
                                                             lm.c_str(), "-dict", dict.c_str(), "-remove_silence",
                                                             "no", "-fwdflat", "no", nullptr));
    if (!config) return nullptr;
    return Decoder(ps_init(config.get()));  // the decoder keeps its own reference to the configuration
}

// Mixes the user's words (a unigram model, `vocabulary`) into the decoder's
// language model and recognises with the mix from now on: a word of the
// list has `weight` of the chance a word of the model's own has, shared
// among the list, and the model's words keep the rest. The list's words
// must be in the decoder's dictionary already; adding words to a loaded
// model one by one is not safe in this library.
bool mixVocabulary(ps_decoder_t* ps, const fs::path& vocabulary, float weight) {
    ngram_model_t* own = ps_get_lm(ps, ps_get_search(ps));
    if (!own) return false;
    ngram_model_t* words = ngram_model_read(ps_get_config(ps), vocabulary.c_str(), NGRAM_ARPA, ps_get_logmath(ps));
    if (!words) return false;
    ngram_model_t* models[] = {ngram_model_retain(own), words};
    const char* names[] = {"model", "vocabulary"};
    const float32 weights[] = {1.0f - weight, weight};
    ngram_model_t* mix = ngram_model_set_init(ps_get_config(ps), models, const_cast<char**>(names), weights, 2);
    if (!mix) {
        ngram_model_free(models[0]);
        ngram_model_free(words);
        return false;
    }
    // The mix is left to the decoder, as the grammars are: it ends with the
    // process.
    return ps_set_lm(ps, "vocabulary", mix) == 0 && ps_set_search(ps, "vocabulary") == 0;
}

// Takes utterances until none is left; false when decoding failed.
bool decodeAll(const Work& work, ps_decoder_t* ps, Reporter& out) {
    const auto& spans = *work.utterances;
    for (;;) {
        const std::uint32_t next = work.shared->next.fetch_add(1);
        if (next >= work.order->size()) return true;
        const auto i = static_cast<std::uint32_t>((*work.order)[next]);
        const auto& s = spans[i];
        if (work.plan && !searchFor(ps, (*work.plan)[i].words)) return false;
        if (!decodeUtterance(ps, work.pcm->samples.data() + s.begin, s.size(), s.begin, work.pcm->sampleRate, out, i,
                             !work.plan))
            return false;
    }
}

// Decodes the sound named on `command` with the loaded decoder; the exit
// status of the first worker.
int decodeSound(const Setup& setup, ps_decoder_t* ps, int command, Reporter& out) {
    const std::string wav = readAll(command);
    if (wav.empty()) return 1;  // the caller gave up before the sound was ready
    SpeechAudio::Pcm pcm;
    try {
        pcm = SpeechAudio::readWav(wav);
        if (pcm.sampleRate != 16000)
            throw std::runtime_error(wav + ": the recogniser needs 16 kHz sound, not " +
                                     std::to_string(pcm.sampleRate) + " Hz");
    } catch (const std::exception& e) {
        out.send(Unreadable{e.what()});
        return soundUnreadable;
    }
    // A planned stretch is decoded with its own grammar; otherwise the
    // sound is cut into utterances at its pauses.
    std::vector<PlannedStretch> plan;
    std::vector<SpeechAudio::Span> spans;
    if (!setup.plan.empty()) {
        std::ifstream in(setup.plan, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = parsePlan(text.str());
        if (!in || !parsed) return 1;
        plan = std::move(*parsed);
        for (auto& p : plan) {
            p.span.end = std::min(p.span.end, pcm.samples.size());
            p.span.begin = std::min(p.span.begin, p.span.end);
            spans.push_back(p.span);
        }
    } else {
        spans = SpeechAudio::utterances(pcm.samples, pcm.sampleRate, setup.split);
    }
    // Utterances the caller heard before, in a recognition of the same
    // sound that stopped half way, are not decoded again.
    std::set<std::pair<std::size_t, std::size_t>> skip;
    // A list that was never written is an empty one.
    if (std::ifstream in(setup.skip, std::ios::binary); !setup.skip.empty() && in) {
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = parseSpans(text.str());
        if (!parsed) return 1;
        for (const auto& s : *parsed) skip.emplace(s.begin, s.end);
    }
    std::size_t total = 0;
    for (const auto& s : spans) total += s.size();
    out.send(Sound{total, spans.size(), pcm.duration()});
    std::vector<bool> kept(spans.size(), false);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        kept[i] = skip.contains({spans[i].begin, spans[i].end});
        out.send(Stretch{static_cast<std::uint32_t>(i), spans[i], kept[i]});
    }

    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    Shared* shared = new (memory) Shared;  // shared with the other workers; gone with the processes
    const int count = std::max(1, std::min<int>(setup.workers, static_cast<int>(spans.size())));
    auto order = SpeechAudio::decodingOrder(spans, count);
    std::erase_if(order, [&](std::size_t i) { return kept[i]; });
    const Work work{&pcm, &spans, &order, setup.plan.empty() ? nullptr : &plan, shared};

    const pid_t leader = ::getpid();
    std::vector<pid_t> others;
    for (int k = 1; k < count; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != leader) ::_exit(1);
            ::_exit(decodeAll(work, ps, out) ? 0 : 1);
        }
        if (pid > 0) others.push_back(pid);  // without it, the rest share the work
    }
    bool ok = decodeAll(work, ps, out);
    for (const pid_t pid : others) {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        ok = ok && r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok ? 0 : 1;
}

}  // namespace

void lead(const Setup& setup, int command, int results) {
    Reporter out(results);
    // The library calls exit() on some damaged model files, in this process
    // or in a worker forked from it. exit() would run this program's static
    // destructors in every copy of it; a handler registered now runs first
    // and leaves at once instead, with a status that says what happened.
    // (Numbers in model files and settings are read in the C locale, which
    // a program runs in until it sets another.)
    std::atexit([] { ::_exit(libraryExited); });
    // The library's chatter would land on our stderr; what it says while
    // loading is kept instead.
    Loading loading(out, setup.model.acoustic);
    err_set_callback(heard, &loading);
    int status = 1;
    try {
        Decoder ps;
        // A trimmed dictionary that does not load is no reason to fail: the
        // model's own one is the reference. It goes, so the next session
        // makes a sound one instead of loading twice again.
        if (!setup.trimmed.empty()) {
            loading.start();
            ps = loadDecoder(setup.model, setup.trimmed);
            if (!ps) ::unlink(setup.trimmed.c_str());
        }
        loading.start();
        if (!ps) ps = loadDecoder(setup.model, setup.model.dictionary);
        loading.on = false;
        if (!ps) {
            loading.refuse();
            ::_exit(loadFailed);
        }
        if (!setup.vocabulary.empty() && setup.plan.empty() && !mixVocabulary(ps.get(), setup.vocabulary, vocabularyWeight))
            ::_exit(loadFailed);
        status = decodeSound(setup, ps.get(), command, out);
        if (status == 0 && !setup.newTrimmed.empty()) writeTrimmedDictionary(ps.get(), setup.model, setup.newTrimmed);
    } catch (...) {
        status = 1;
    }
    ::_exit(status);
}

}  // namespace orvana::SpeechWorker
