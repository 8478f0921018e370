#include "speech/worker.h"

#include "model/error.h"
#include "model/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

extern char** environ;

namespace orvana::SpeechWorker {

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void fail(const char* what, int error) {
    throw std::runtime_error(std::string(what) + ": " + files::systemMessage(error));
}

// Spawn attributes and file actions, destroyed on every way out.
struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() {
        if (const int e = posix_spawnattr_init(&value)) fail("posix_spawnattr_init", e);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};
struct SpawnActions {
    posix_spawn_file_actions_t value;
    SpawnActions() {
        if (const int e = posix_spawn_file_actions_init(&value)) fail("posix_spawn_file_actions_init", e);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&value); }
};

// A close-on-exec copy numbered above the worker's own descriptors, so
// that placing one channel cannot overwrite the other.
Fd above(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, resultsChannel + 1);
    if (copy < 0) fail("fcntl", errno);
    return Fd(copy);
}

std::vector<std::string> withParent(Setup setup) {
    setup.parent = ::getpid();
    return arguments(setup);
}

}  // namespace

WorkerProcess::WorkerProcess(const std::filesystem::path& program, Setup setup)
    : WorkerProcess(program, withParent(std::move(setup))) {}

WorkerProcess::WorkerProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    int pipe[2], socket[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) fail("pipe", errno);
    Fd resultsRead(pipe[0]), resultsWrite(pipe[1]);
    // The command channel is a socket so that writing to a worker that
    // has died fails with EPIPE instead of raising SIGPIPE here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket) != 0) fail("pipe", errno);
    Fd commandWrite(socket[1]), commandRead(socket[0]);
    const Fd in = above(commandRead.get()), out = above(resultsWrite.get());

    // The worker gets its two channels, and the standard streams lead
    // nowhere: nothing the library prints may mix with our output.
    SpawnActions actions;
    int e = posix_spawn_file_actions_addopen(&actions.value, 0, "/dev/null", O_RDONLY, 0);
    if (!e) e = posix_spawn_file_actions_addopen(&actions.value, 1, "/dev/null", O_WRONLY, 0);
    if (!e) e = posix_spawn_file_actions_adddup2(&actions.value, 1, 2);
    if (!e) e = posix_spawn_file_actions_adddup2(&actions.value, in.get(), commandChannel);
    if (!e) e = posix_spawn_file_actions_adddup2(&actions.value, out.get(), resultsChannel);
    if (e) fail("posix_spawn_file_actions", e);

    // Every signal starts with its default action (a handler of ours is
    // gone with the exec anyway, but an ignored SIGCHLD would stop the
    // worker from waiting for the others). Ctrl-C at a terminal reaches
    // the whole foreground process group; the workers leave it to us to
    // stop them, so that a stop is always seen as a stop.
    SpawnAttributes attributes;
    sigset_t all, terminal;
    sigfillset(&all);
    sigemptyset(&terminal);
    sigaddset(&terminal, SIGINT);
    sigaddset(&terminal, SIGQUIT);
    e = posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (!e) e = posix_spawnattr_setsigdefault(&attributes.value, &all);
    if (!e) e = posix_spawnattr_setsigmask(&attributes.value, &terminal);
    if (e) fail("posix_spawnattr", e);

    std::vector<std::string> argv = arguments;
    argv.insert(argv.begin(), program.string());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = -1;
    e = posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, args.data(), environ);
    if (e == ENOENT || e == EACCES || e == ENOEXEC || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG)
        throw CaptionError::speechUnavailable();  // not installed as it should be
    if (e) fail(program.c_str(), e);
    pid_ = pid;
    results_ = resultsRead.release();
    command_ = commandWrite.release();
}

WorkerProcess::~WorkerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        (void)reap();
    }
    if (results_ >= 0) ::close(results_);
    if (command_ >= 0) ::close(command_);
}

void WorkerProcess::send(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::send(command_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the worker is gone; reading its pipe tells why
        p += n, left -= static_cast<std::size_t>(n);
    }
    ::close(command_);
    command_ = -1;
}

void WorkerProcess::readLines(std::stop_token stop, const std::function<void(std::string_view)>& line,
                              std::chrono::milliseconds silence) {
    std::string buffer;  // bytes of an unfinished line
    auto heard = std::chrono::steady_clock::now();
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();
        if (std::chrono::steady_clock::now() - heard > silence) throw CaptionError::speechUnavailable();
        pollfd p{results_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) fail("poll", errno);
        if (ready <= 0) continue;
        char buf[8192];
        const ssize_t n = ::read(results_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        heard = std::chrono::steady_clock::now();
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t from = 0;
        for (std::size_t nl; (nl = buffer.find('\n', from)) != std::string::npos; from = nl + 1)
            line(std::string_view(buffer).substr(from, nl - from));
        buffer.erase(0, from);
    }
}

bool WorkerProcess::reap() {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0) return errno == ECHILD;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Heard collect(WorkerProcess& worker, const std::filesystem::path& wav, const std::function<void(double)>& progress,
              std::stop_token stop, Pace pace, const Keeping* keeping, const std::filesystem::path& skip) {
    if (stop.stop_requested()) throw Cancelled();
    // The worker reads the file itself; a name that is no file is caught here.
    {
        std::ifstream probe(wav, std::ios::binary);
        if (!probe) throw std::runtime_error(wav.string() + ": " + std::strerror(errno));
    }
    // What was heard before, by its samples; the worker reads the list
    // once it has the sound's name.
    std::map<std::pair<std::size_t, std::size_t>, const Kept*> before;
    if (keeping && !skip.empty()) {
        std::vector<SpeechAudio::Span> spans;
        for (const auto& k : keeping->before)
            if (before.emplace(std::pair(k.span.begin, k.span.end), &k).second) spans.push_back(k.span);
        files::writeAtomically(skip, spansText(spans));
    }
    worker.send(std::filesystem::absolute(wav).string());

    std::size_t total = 0, count = 0, done = 0;
    bool sized = false;
    std::string unreadable, refused;
    Heard heard;
    std::vector<bool> finished;
    std::vector<SpeechAudio::Span> spans;  // of each utterance, once told
    // The stretch of wall time being watched for the pace, and the samples
    // decoded when it began.
    auto window = std::chrono::steady_clock::now();
    std::size_t doneThen = 0;

    auto handle = [&](std::string_view line) {
        const auto event = parse(line);
        if (!event) return;
        if (const auto* e = std::get_if<Sound>(&*event)) {
            total = e->samples, count = e->utterances, heard.seconds = e->seconds;
            sized = true;
            heard.utterances.assign(count, {});
            finished.assign(count, false);
            spans.assign(count, {});
        } else if (const auto* e = std::get_if<Unreadable>(&*event)) {
            unreadable = e->message;
        } else if (const auto* e = std::get_if<Refused>(&*event)) {
            refused = e->message;
        } else if (const auto* e = std::get_if<Decoded>(&*event); e && sized && total > 0) {
            done = std::min<std::size_t>(total, done + e->samples);
            if (progress) progress(double(done) / double(total));
            const auto now = std::chrono::steady_clock::now();
            if (now - window >= pace.window && heard.seconds > 0) {
                const double sound = double(done - doneThen) / double(total) * heard.seconds;
                if (sound < pace.share * std::chrono::duration<double>(now - window).count())
                    throw CaptionError::speechUnavailable();
                window = now, doneThen = done;
            }
        } else if (const auto* e = std::get_if<Token>(&*event); e && e->utterance < count) {
            heard.utterances[e->utterance].push_back(*e);
        } else if (const auto* e = std::get_if<Finished>(&*event); e && e->utterance < count) {
            finished[e->utterance] = true;
            if (keeping && keeping->heard) keeping->heard({spans[e->utterance], heard.utterances[e->utterance]});
        } else if (const auto* e = std::get_if<Stretch>(&*event); e && e->utterance < count) {
            spans[e->utterance] = e->span;
            const auto it = before.find({e->span.begin, e->span.end});
            if (!e->kept || it == before.end()) return;
            auto& tokens = heard.utterances[e->utterance];
            tokens = it->second->tokens;
            for (auto& t : tokens) t.utterance = e->utterance;
            finished[e->utterance] = true;
            // Told with the first samples decoded.
            done = std::min<std::size_t>(total, done + e->span.size());
            doneThen = done;
        }
    };

    // Read until every worker has closed the pipe, that is, has ended.
    worker.readLines(stop, handle);
    const bool ended = worker.reap();
    if (!unreadable.empty()) throw std::runtime_error(unreadable);
    // The first worker says how much sound there is once its model has
    // loaded; one that ended before never loaded it (it may have crashed
    // doing so, saying nothing).
    if (!sized) throw CaptionError::speechUnavailable(refused.empty() ? "the speech library could not load it" : refused);
    if (!ended || std::find(finished.begin(), finished.end(), false) != finished.end())
        throw CaptionError::speechUnavailable();
    if (stop.stop_requested()) throw Cancelled();
    return heard;
}

Heard collectWithVoice(WorkerProcess& worker, const std::filesystem::path& program, const Setup& plain,
                       const std::filesystem::path& wav, const std::function<void(double)>& progress,
                       std::stop_token stop, const std::function<void(const std::string&)>& unusable,
                       const Keeping* keeping) {
    try {
        return collect(worker, wav, progress, stop, {}, keeping, plain.skip);
    } catch (const CaptionError& e) {
        if (e.kind() != CaptionError::Kind::speechUnavailable) throw;
        WorkerProcess again(program, plain);
        auto heard = collect(again, wav, progress, std::move(stop), {}, keeping, plain.skip);
        if (unusable) unusable(e.payload());
        return heard;
    }
}

}  // namespace orvana::SpeechWorker
