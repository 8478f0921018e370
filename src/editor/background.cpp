/*
 * Runs jobs on their own threads, stops and joins them, and turns their exceptions into text or a
 * yes or no.
 */
#include "editor/background.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvana {

void runAtIdlePriority() {
    sched_param none{};
    // Where the idle policy is refused, the lowest nice value stands in; given a thread id, Linux
    // applies it to this thread alone.
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

std::string failureMessage(const std::exception_ptr& e, const std::string& fallback) {
    try {
        std::rethrow_exception(e);
    } catch (const CaptionError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return fallback.empty() ? std::string(error.what()) : fallback;
    } catch (...) {
        return fallback.empty() ? std::string("Something went wrong.") : fallback;
    }
}

bool isCancellation(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

WorkerThreads::~WorkerThreads() {
    // All are asked first, so they wind down together rather than one by one.
    for (Worker& w : workers_) w.thread.request_stop();
    workers_.clear();
}

void WorkerThreads::start(std::function<void(std::stop_token)> work, std::stop_source stop) {
    // Erasing a finished worker joins its thread, which is brief because done is set last.
    workers_.remove_if([](const Worker& w) { return w.done->load(); });
    Worker& w = workers_.emplace_back();
    // The work must catch its own exceptions, since one leaving a thread ends the program.
    w.thread = std::jthread([work = std::move(work), stop, done = w.done](std::stop_token destroyed) mutable {
        // Passes the thread's own stop request on to the job's source, whose token is the one the
        // work watches.
        std::stop_callback forward(destroyed, [&stop] { stop.request_stop(); });
        work(stop.get_token());
        done->store(true);
    });
}

}  // namespace orvana
