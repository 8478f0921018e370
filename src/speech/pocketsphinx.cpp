#include "speech/pocketsphinx.h"

#include "model/error.h"
#include "model/files.h"
#include "model/text.h"
#include "speech/locale.h"
#include "speech/readable.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>

namespace orvana {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Finding models

fs::path standardCacheFolder() {
    if (auto cache = files::cacheHome()) return *cache / "Orvana" / "SpeechModels";
    return {};
}

std::vector<fs::path> standardModelRoots() {
    std::vector<fs::path> roots;
    if (auto data = files::dataHome()) roots.push_back(*data / "Orvana" / "SpeechModels");
    roots.emplace_back("/usr/share/pocketsphinx/model");
    return roots;
}

namespace {

bool nonEmptyFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

bool isAcousticModel(const fs::path& dir) {
    for (const char* name : {"mdef", "means", "variances", "transition_matrices"})
        if (!nonEmptyFile(dir / name)) return false;
    return nonEmptyFile(dir / "mixture_weights") || nonEmptyFile(dir / "sendump");
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Entries of a folder in name order; none when it cannot be read.
std::vector<fs::directory_entry> entries(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(*it);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

}  // namespace

std::optional<SpeechModel> readModelFolder(const fs::path& folder) {
    auto tag = SpeechLocale::canonicalTag(folder.filename().string());
    if (!tag) return std::nullopt;
    SpeechModel m{.tag = *tag, .acoustic = {}, .languageModel = {}, .dictionary = {}};
    const auto list = entries(folder);
    // Debian's layout names the acoustic folder like the model folder.
    if (isAcousticModel(folder / folder.filename())) m.acoustic = folder / folder.filename();
    for (const auto& e : list) {
        std::error_code ec;
        const std::string name = text::lowercaseAscii(e.path().filename().string());
        if (m.acoustic.empty() && e.is_directory(ec) && isAcousticModel(e.path())) m.acoustic = e.path();
        if (!nonEmptyFile(e.path())) continue;
        const bool lm = endsWith(name, ".lm.bin") || endsWith(name, ".lm") || endsWith(name, ".arpa") ||
                        endsWith(name, ".dmp");
        if (lm && m.languageModel.empty() && name.find("phone") == std::string::npos) m.languageModel = e.path();
        if ((endsWith(name, ".dict") || endsWith(name, ".dic")) && m.dictionary.empty()) m.dictionary = e.path();
    }
    if (m.acoustic.empty() || m.languageModel.empty() || m.dictionary.empty()) return std::nullopt;
    return m;
}

std::vector<SpeechModel> findModels(const std::vector<fs::path>& roots) {
    std::vector<SpeechModel> models;
    std::set<std::string> seen;
    for (const auto& root : roots)
        for (const auto& e : entries(root)) {
            std::error_code ec;
            if (!e.is_directory(ec)) continue;
            if (auto m = readModelFolder(e.path()); m && seen.insert(m->tag).second) models.push_back(std::move(*m));
        }
    return models;
}

// ---------------------------------------------------------------------------
// Worker processes
//
// begin() forks one worker, the leader, which loads the model while the
// caller is still taking the sound out of the video. transcribe() then
// sends it the WAV file's name; the leader reads the file, cuts it into
// utterances and forks the other workers from itself, so that each starts
// with a loaded decoder of its own (a copy-on-write copy: no second load,
// and the model's memory is shared) and with the samples. Every worker
// takes utterances one at a time, in the decoding order, from a counter in
// shared memory until none is left. All report on one pipe, a text line
// per event, each line written in one piece (shorter than PIPE_BUF, so
// lines never mix):
//   "S <samples> <utterances> <seconds>"    the sound: samples to decode, utterances, length
//   "E <message>"                           the sound file cannot be read
//   "P <n>"                                 n more samples decoded
//   "W <utterance> <start> <end> <token>"   a recognised token, seconds from the file start
//   "U <utterance>"                         that utterance is finished
// The leader waits for the others and exits with status 0 when all went
// well. Any other end (a load failure, which exits with 2, a failed or
// crashed worker) is a failure. The other workers die with the leader.

namespace {

struct Shared {
    std::atomic<std::uint32_t> next{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the counter is shared between processes");

// What the leader knows from the start.
struct Setup {
    SpeechModel model;
    int workers = 1;             // decoders wanted, at least 1
    SpeechAudio::SplitOptions split;
    fs::path trimmed;            // the model's trimmed dictionary, when the cache holds a sound one
    fs::path newTrimmed;         // otherwise where the leader writes one (key without size); empty: nowhere
};

// What all workers share once the sound is read.
struct Work {
    const SpeechAudio::Pcm* pcm;
    const std::vector<SpeechAudio::Span>* utterances;
    const std::vector<std::size_t>* order;  // the order to take the utterances in
    Shared* shared;
};

constexpr int loadFailed = 2;

struct ConfigFree {
    void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct DecoderFree {
    void operator()(ps_decoder_t* d) const { ps_free(d); }
};

class Reporter {
public:
    explicit Reporter(int fd) : fd_(fd) {}
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buf[1024];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf, sizeof buf - 1, format, args);
        va_end(args);
        if (n < 0) return;
        n = std::min<int>(n, sizeof buf - 2);
        buf[n++] = '\n';
        for (const char* p = buf; n > 0;) {
            const ssize_t w = ::write(fd_, p, static_cast<std::size_t>(n));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ::_exit(1);  // the parent is gone
            p += w, n -= static_cast<int>(w);
        }
    }

private:
    int fd_;
};

// Decodes one utterance. The cepstral mean normalisation is primed with the
// mean of the whole utterance, which is what a decoder fed the utterance in
// one call would use; feeding it in small blocks instead keeps each call
// short, so progress flows while it decodes.
bool decodeUtterance(ps_decoder_t* ps, const std::int16_t* samples, std::size_t count, std::size_t begin,
                     int rate, Reporter& out, std::uint32_t index) {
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
        out.line("P %zu", n);
    }
    if (ps_end_utt(ps) < 0) return false;

    const double frameRate = cmd_ln_int32_r(ps_get_config(ps), "-frate");
    const double offset = double(begin) / rate;
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int sf = 0, ef = 0;
        ps_seg_frames(s, &sf, &ef);
        const char* word = ps_seg_word(s);
        if (!word || !*word || std::strpbrk(word, " \n\r\t")) continue;
        out.line("W %u %.4f %.4f %s", index, offset + sf / frameRate, offset + (ef + 1) / frameRate, word);
    }
    out.line("U %u", index);
    return true;
}

// A pronunciation dictionary lists far more words than a language model
// knows (Debian's: 134,000 against 73,000), and a decoder never recognises
// a word its language model lacks. Reading the dictionary is much of the
// time it takes to load a model, so the words of the model are kept in a
// trimmed copy in the cache folder: the same recognition, loaded sooner.
void writeTrimmedDictionary(ps_decoder_t* ps, const SpeechModel& model, const fs::path& key) {
    // The decoder's own copy of the language model numbers its words by the
    // dictionary; a fresh read lists the model's own vocabulary.
    std::set<std::string> known;
    {
        ngram_model_t* lm = ngram_model_read(nullptr, model.languageModel.c_str(), NGRAM_AUTO, ps_get_logmath(ps));
        if (!lm) return;
        const std::uint32_t unigrams = ngram_model_get_counts(lm)[0];
        for (std::uint32_t i = 0; i < unigrams; ++i)
            if (const char* w = ngram_word(lm, static_cast<int32>(i))) known.insert(w);
        ngram_model_free(lm);
    }
    const fs::path& dictionary = model.dictionary;
    std::FILE* in = std::fopen(dictionary.c_str(), "r");
    if (!in) return;
    std::error_code ec;
    fs::create_directories(key.parent_path(), ec);
    const fs::path partial = key.string() + "." + std::to_string(::getpid()) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    bool ok = out != nullptr;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (ok && ::getline(&line, &capacity, in) > 0) {
        std::string_view l(line);
        std::string_view word = l.substr(0, l.find_first_of(" \t"));
        if (const auto open = word.find('('); open != std::string_view::npos && word.back() == ')')
            word = word.substr(0, open);
        if (known.contains(std::string(word))) ok = std::fputs(line, out) >= 0;
    }
    std::free(line);
    std::fclose(in);
    long size = -1;
    if (out) {
        ok = ok && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && (size = std::ftell(out)) > 0;
        ok = std::fclose(out) == 0 && ok;
    }
    // The size in the name lets a reader tell a sound copy from a damaged one.
    const fs::path to = key.string() + "-" + std::to_string(size) + ".dict";
    if (!ok || std::rename(partial.c_str(), to.c_str()) != 0) ::unlink(partial.c_str());
}

using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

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

// Takes utterances until none is left; false when decoding failed.
bool decodeAll(const Work& work, ps_decoder_t* ps, Reporter& out) {
    const auto& spans = *work.utterances;
    for (;;) {
        const std::uint32_t next = work.shared->next.fetch_add(1);
        if (next >= spans.size()) return true;
        const auto i = static_cast<std::uint32_t>((*work.order)[next]);
        const auto& s = spans[i];
        if (!decodeUtterance(ps, work.pcm->samples.data() + s.begin, s.size(), s.begin, work.pcm->sampleRate, out, i))
            return false;
    }
}

// Everything a command pipe carries, up to its end; empty when it broke.
std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Decodes the sound named on `command` with the loaded decoder; the exit
// status of the leader.
int lead(const Setup& setup, ps_decoder_t* ps, int command, Reporter& out) {
    const std::string wav = readAll(command);
    if (wav.empty()) return 1;  // the caller gave up before the sound was ready
    SpeechAudio::Pcm pcm;
    try {
        pcm = SpeechAudio::readWav(wav);
        if (pcm.sampleRate != 16000)
            throw std::runtime_error(wav + ": the recogniser needs 16 kHz sound, not " +
                                     std::to_string(pcm.sampleRate) + " Hz");
    } catch (const std::exception& e) {
        std::string message = e.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        out.line("E %.900s", message.c_str());
        return 4;
    }
    const auto spans = SpeechAudio::utterances(pcm.samples, pcm.sampleRate, setup.split);
    std::size_t total = 0;
    for (const auto& s : spans) total += s.size();
    out.line("S %zu %zu %.6f", total, spans.size(), pcm.duration());

    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    Shared* shared = new (memory) Shared;  // shared with the other workers; gone with the processes
    const int count = std::max(1, std::min<int>(setup.workers, static_cast<int>(spans.size())));
    const auto order = SpeechAudio::decodingOrder(spans, count);
    const Work work{&pcm, &spans, &order, shared};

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

[[noreturn]] void leaderMain(const Setup& setup, int command, int fd) {
    Reporter out(fd);
    // The library calls exit() on some damaged model files. exit() would run
    // the parent's exit handlers and static destructors in this copy of it
    // (removing its files, flushing its buffered output a second time);
    // a handler registered now runs first and leaves at once instead.
    std::atexit([] { ::_exit(3); });
    // Numbers in model files and settings are read in the C locale.
    std::setlocale(LC_ALL, "C");
    err_set_logfp(nullptr);  // the library's chatter would land on our stderr
    int status = 1;
    try {
        Decoder ps;
        // A trimmed dictionary that does not load is no reason to fail: the
        // model's own one is the reference. It goes, so the next session
        // makes a sound one instead of loading twice again.
        if (!setup.trimmed.empty()) {
            ps = loadDecoder(setup.model, setup.trimmed);
            if (!ps) ::unlink(setup.trimmed.c_str());
        }
        if (!ps) ps = loadDecoder(setup.model, setup.model.dictionary);
        if (!ps) ::_exit(loadFailed);
        status = lead(setup, ps.get(), command, out);
        if (status == 0 && !setup.newTrimmed.empty()) writeTrimmedDictionary(ps.get(), setup.model, setup.newTrimmed);
    } catch (...) {
        status = 1;
    }
    ::_exit(status);
}

// Moves fd above the standard streams (which a worker replaces).
int aboveStandardStreams(int fd) { return fd > 2 ? fd : ::fcntl(fd, F_DUPFD, 3); }

// The leader seen from the parent. Whatever way the session ends, the
// leader is killed (and the other workers with it) and reaped, and the
// pipes closed.
class Leader {
public:
    explicit Leader(const Setup& setup) {
        int results[2], command[2];
        if (::pipe2(results, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        // The command channel is a socket so that writing to a leader that
        // has died fails with EPIPE instead of raising SIGPIPE here.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, command) != 0) {
            const int error = errno;
            ::close(results[0]), ::close(results[1]);
            throw std::runtime_error(std::string("pipe: ") + std::strerror(error));
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The workers die with the parent, and keep only their pipes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
            const int in = aboveStandardStreams(command[0]);
            const int out = aboveStandardStreams(results[1]);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != in && fd != out) ::close(fd);
            ::close_range(1024, ~0U, 0);
            // Nothing a worker might print may mix with the parent's output,
            // and a crash ends it quietly: the parent's crash handlers (a
            // desktop's crash reporter, a sanitizer) are not for it.
            if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
                for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
                if (null > 2) ::close(null);
            }
            for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
            ::signal(SIGCHLD, SIG_DFL);  // the leader waits for the others
            ::signal(SIGPIPE, SIG_DFL);
            leaderMain(setup, in, out);
        }
        const int error = errno;
        ::close(results[1]);
        ::close(command[0]);
        if (pid_ < 0) {
            ::close(results[0]), ::close(command[1]);
            throw std::runtime_error(std::string("fork: ") + std::strerror(error));
        }
        results_ = results[0];
        command_ = command[1];
    }

    ~Leader() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)reap();
        }
        if (results_ >= 0) ::close(results_);
        if (command_ >= 0) ::close(command_);
    }
    Leader(const Leader&) = delete;
    Leader& operator=(const Leader&) = delete;

    // Hands the leader the sound file's name.
    void send(const std::string& wav) {
        const char* p = wav.data();
        std::size_t left = wav.size();
        while (left > 0) {
            const ssize_t n = ::send(command_, p, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the leader is gone; reading its pipe tells why
            p += n, left -= static_cast<std::size_t>(n);
        }
        ::close(command_);
        command_ = -1;
    }

    // The read end of the workers' pipe.
    [[nodiscard]] int results() const { return results_; }

    // Waits for the leader to end; false when it failed. A program that
    // ignores SIGCHLD never sees its children's ends; then only the work
    // delivered can tell.
    bool reap() {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid_, &status, 0);
        while (r < 0 && errno == EINTR);
        pid_ = -1;
        if (r < 0) return errno == ECHILD;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int results_ = -1;
    int command_ = -1;
};

// Trimmed dictionaries are named by the files they are made from, so that a
// changed dictionary or language model gets a new one, and by their own
// size: "<key>-<bytes>.dict".
fs::path trimmedKey(const SpeechModel& model, const fs::path& cache) {
    if (cache.empty()) return {};
    std::string key;
    for (const auto& file : {model.dictionary, model.languageModel}) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        const auto time = fs::last_write_time(file, ec);
        if (ec) return {};
        key += fs::absolute(file, ec).string() + "|" + std::to_string(size) + "|" +
               std::to_string(time.time_since_epoch().count()) + "|";
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(key));
    return cache / name;
}

// The sound trimmed dictionary for a key. Damaged ones are removed, and so
// are copies a stopped worker left half-written.
fs::path findTrimmed(const fs::path& key) {
    if (key.empty()) return {};
    const std::string prefix = key.filename().string() + "-";
    for (const auto& e : entries(key.parent_path())) {
        const std::string name = e.path().filename().string();
        std::error_code ec;
        if (name.starts_with(key.filename().string() + ".") && endsWith(name, ".partial")) fs::remove(e.path(), ec);
        if (!name.starts_with(prefix) || !endsWith(name, ".dict")) continue;
        const std::string size = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        if (!size.empty() && size.size() < 19 && size.find_first_not_of("0123456789") == std::string::npos &&
            fs::file_size(e.path(), ec) == std::stoull(size) && !ec)
            return e.path();
        fs::remove(e.path(), ec);
    }
    return {};
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

class PocketSphinxSession final : public SpeechEngine::Session {
public:
    explicit PocketSphinxSession(const Setup& setup) : tag_(setup.model.tag), leader_(setup) {}

    std::vector<CaptionBuilder::Piece> transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                  std::stop_token stop) override;

private:
    std::string tag_;
    Leader leader_;
};

std::vector<CaptionBuilder::Piece> PocketSphinxSession::transcribe(const fs::path& wav, const SpeechEngine::Progress& progress,
                                                                   std::stop_token stop) {
    if (stop.stop_requested()) throw Cancelled();
    // The leader reads the file itself; a name that is no file is caught here.
    {
        std::ifstream probe(wav, std::ios::binary);
        if (!probe) throw std::runtime_error(wav.string() + ": " + std::strerror(errno));
    }
    leader_.send(fs::absolute(wav).string());

    std::size_t total = 0, count = 0, done = 0;
    double duration = 0;
    bool sized = false;
    std::string unreadable;
    std::vector<std::vector<CaptionBuilder::Piece>> found;
    std::vector<bool> finished;

    auto handle = [&](std::string_view line) {
        if (line.size() < 3) return;
        const std::string rest(line.substr(2));
        if (line[0] == 'S') {
            if (std::sscanf(rest.c_str(), "%zu %zu %lf", &total, &count, &duration) != 3) return;
            sized = true;
            found.assign(count, {});
            finished.assign(count, false);
        } else if (line[0] == 'E') {
            unreadable = rest;
        } else if (line[0] == 'P' && sized && total > 0) {
            done = std::min<std::size_t>(total, done + std::strtoull(rest.c_str(), nullptr, 10));
            if (progress) progress(double(done) / double(total));
        } else if (line[0] == 'W') {
            unsigned index = 0;
            double start = 0, end = 0;
            int used = 0;
            if (std::sscanf(rest.c_str(), "%u %lf %lf %n", &index, &start, &end, &used) < 3 || index >= count)
                return;
            if (auto word = SpeechText::spokenWord(std::string_view(rest).substr(static_cast<std::size_t>(used))))
                found[index].push_back({*word, start, std::min(end, duration)});
        } else if (line[0] == 'U') {
            const auto index = std::strtoul(rest.c_str(), nullptr, 10);
            if (index < count) finished[index] = true;
        }
    };

    // Read until every worker has closed the pipe, that is, has ended.
    std::string buffer;  // bytes of an unfinished line
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();  // ~Leader stops the workers at once
        pollfd p{leader_.results(), POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (ready <= 0) continue;
        char buf[8192];
        const ssize_t n = ::read(leader_.results(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t from = 0;
        for (std::size_t nl; (nl = buffer.find('\n', from)) != std::string::npos; from = nl + 1)
            handle(std::string_view(buffer).substr(from, nl - from));
        buffer.erase(0, from);
    }
    const bool ended = leader_.reap();
    if (!unreadable.empty()) throw std::runtime_error(unreadable);
    if (!ended || !sized || std::find(finished.begin(), finished.end(), false) != finished.end())
        throw CaptionError::speechUnavailable();
    if (stop.stop_requested()) throw Cancelled();

    std::vector<CaptionBuilder::Piece> pieces;
    for (auto& f : found) pieces.insert(pieces.end(), f.begin(), f.end());
    return SpeechText::readable(std::move(pieces), tag_);
}

}  // namespace

// ---------------------------------------------------------------------------

PocketSphinxEngine::PocketSphinxEngine(std::vector<fs::path> roots) : PocketSphinxEngine(std::move(roots), {}) {}

PocketSphinxEngine::PocketSphinxEngine(std::vector<fs::path> roots, Options options)
    : roots_(std::move(roots)), options_(options) {}

std::vector<std::string> PocketSphinxEngine::languages() const {
    std::vector<std::string> tags;
    for (auto& m : findModels(roots_)) tags.push_back(std::move(m.tag));
    return tags;
}

std::unique_ptr<SpeechEngine::Session> PocketSphinxEngine::begin(const std::string& language) const {
    const auto tag = SpeechLocale::canonicalTag(language);
    for (auto& m : findModels(roots_)) {
        if (!tag || m.tag != *tag) continue;
        Setup setup;
        setup.model = std::move(m);
        setup.workers = options_.workers > 0 ? options_.workers : std::min(availableCores(), 4);
        setup.split = options_.split;
        const fs::path key = trimmedKey(setup.model, options_.cache);
        setup.trimmed = findTrimmed(key);
        if (setup.trimmed.empty()) setup.newTrimmed = key;
        return std::make_unique<PocketSphinxSession>(setup);
    }
    throw CaptionError::speechUnavailable();
}

}  // namespace orvana
