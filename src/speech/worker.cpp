#include "speech/worker.h"

#include "speech/decoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvana::SpeechWorker {

namespace {

// Moves fd above the standard streams (which a worker replaces).
int aboveStandardStreams(int fd) { return fd > 2 ? fd : ::fcntl(fd, F_DUPFD, 3); }

}  // namespace

WorkerProcess::WorkerProcess(const Setup& setup) {
    int results[2], command[2];
    if (::pipe2(results, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    // The command channel is a socket so that writing to a worker that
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
        ::signal(SIGCHLD, SIG_DFL);  // the first worker waits for the others
        ::signal(SIGPIPE, SIG_DFL);
        lead(setup, in, out);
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

WorkerProcess::~WorkerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        (void)reap();
    }
    if (results_ >= 0) ::close(results_);
    if (command_ >= 0) ::close(command_);
}

void WorkerProcess::send(const std::string& wav) {
    const char* p = wav.data();
    std::size_t left = wav.size();
    while (left > 0) {
        const ssize_t n = ::send(command_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the worker is gone; reading its pipe tells why
        p += n, left -= static_cast<std::size_t>(n);
    }
    ::close(command_);
    command_ = -1;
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

}  // namespace orvana::SpeechWorker
