// Ctrl-C and `kill` as a request to stop a long command cleanly.
//
// A command that is interrupted must still remove its temporary files and
// leave no half-written output, so the signals may not end the process on
// the spot. While an Interrupts object lives, SIGINT and SIGTERM are blocked
// in the thread that made it and in every thread (and worker process)
// started after it; a watcher thread takes them with sigwait and turns the
// first one into a stop request that the running job sees through token().
// The command then unwinds as for any cancellation and exits with
// exitStatus(), the status a shell expects from an interrupted program.
//
// Make it on main's thread before any other thread is started, and keep it
// for the whole command.
#pragma once

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

namespace orvana::cli {

class Interrupts {
public:
    Interrupts();
    // Ends the watcher and restores the signal mask of the making thread.
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    [[nodiscard]] std::stop_token token() const { return stop_.get_token(); }
    // 128 + the signal (130 after Ctrl-C), or 1 when no signal came.
    [[nodiscard]] int exitStatus() const;

private:
    std::stop_source stop_;
    std::atomic<int> signal_{0};
    std::atomic<bool> closing_{false};
    sigset_t previous_{};
    std::thread watcher_;
};

}  // namespace orvana::cli
