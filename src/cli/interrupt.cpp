/*
 * Blocks SIGINT and SIGTERM in the constructing thread, then starts a watcher that inherits this
 * mask and collects the signals with sigwait until the destructor tells it to end.
 */
#include "cli/interrupt.h"

#include <pthread.h>

namespace orvana::cli {

namespace {
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

Interrupts::Interrupts() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    watcher_ = std::thread([this, set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            if (closing_.load()) return;
            int none = 0;
            // The exchange succeeds while signal_ is still 0, so the first signal stays: SIGINT
            // followed by SIGTERM leaves 2, and exitStatus() gives 130.
            signal_.compare_exchange_strong(none, sig);
            stop_.request_stop();
        }
    });
}

Interrupts::~Interrupts() {
    // Wake the watcher with a signal of its own set; it sees closing_ and ends.
    closing_.store(true);
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int Interrupts::exitStatus() const {
    const int s = signal_.load();
    return s ? 128 + s : 1;
}

}  // namespace orvana::cli
