// Background work of an object that lives on the main thread (the editor
// model, its export controller): one way to start a worker thread and to
// bring what it says back to the main thread.
//
// A worker gets copies of what it needs and a Context. Everything it hands
// back goes through the Context as a queued call on the main thread,
// guarded by a QPointer (a destroyed owner is never touched) and by the
// generation of its JobKind (a report or result of a job that has since
// been replaced or stopped is dropped).
//
// Threading: JobKind and BackgroundJobs are used on the main thread only.
// Destroying a BackgroundJobs stops its workers and joins them, so a worker
// never outlives the object that started it.
#pragma once

#include "editor/activity.h"
#include "model/error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace orvana {

// Runs `f` on the main thread, after what is already queued there.
template <class F>
void onMainThread(F&& f) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

// Runs the calling thread, and the threads it starts from now on, only
// when the processor has nothing else to do: for work the user did not ask
// for and does not wait on (a preview copy, finding the speaker).
void runAtIdlePriority();

// What a failed job tells the user: a CaptionError's own message, else
// `fallback`, else the exception's text.
[[nodiscard]] std::string failureMessage(const std::exception_ptr& e, const std::string& fallback = {});
// Whether a job ended because it was stopped.
[[nodiscard]] bool isCancellation(const std::exception_ptr& e);

// One kind of job of which only the newest counts (the speech job, the
// export, the preview's rebuild): beginning one makes every earlier one
// stale. While a job the user started runs, the machine is kept awake.
class JobKind {
public:
    // Begins a new job: asks the one before to stop, and returns the new
    // job's generation. `activity` is what keeps the machine awake, if any.
    int begin(const QString& activity = {}) {
        stop_.request_stop();
        stop_ = std::stop_source();
        activity_ = activity.isEmpty() ? nullptr : std::make_unique<SystemActivity>(activity);
        return ++generation_;
    }
    // The current job ended: the machine may sleep again.
    void end() { activity_.reset(); }
    // Asks the current job to stop; it still reports its end.
    void requestStop() { stop_.request_stop(); }
    // The user's Stop: as requestStop(), and the machine may sleep at once.
    void stop() {
        stop_.request_stop();
        activity_.reset();
    }
    [[nodiscard]] bool current(int generation) const { return generation == generation_; }
    [[nodiscard]] bool stopRequested() const { return stop_.stop_requested(); }
    [[nodiscard]] std::stop_source source() const { return stop_; }
    [[nodiscard]] int generation() const { return generation_; }

private:
    int generation_ = 0;
    std::stop_source stop_;
    std::unique_ptr<SystemActivity> activity_;
};

// The threads that run a main-thread object's jobs. Not a template so that
// the thread bookkeeping lives in one .cpp.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    // Requests every worker's stop and joins them all.
    ~WorkerThreads();

    // Starts `work` on a new thread with `stop`'s token; destroying this
    // object requests `stop` too. Finished workers are joined here.
    void start(std::function<void(std::stop_token)> work, std::stop_source stop);

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };
    std::list<Worker> workers_;
};

template <class Owner>
class BackgroundJobs {
public:
    // What a worker holds: its stop token and its way back to the owner.
    class Context {
    public:
        [[nodiscard]] std::stop_token stop() const { return stop_; }

        // Queues f(owner) for the main thread; it runs only while the owner
        // exists and this job is still the current one of its kind.
        template <class F>
        void post(F f) const {
            onMainThread([guard = guard_, kind = kind_, generation = generation_, f = std::move(f)]() mutable {
                Owner* owner = guard.data();
                if (owner && (!kind || kind->current(generation))) f(*owner);
            });
        }
        // Queues f(owner, current) for the main thread, where it always
        // runs: `owner` is null when the owner is gone, and `current` says
        // whether this job is still the current one of its kind. For a last
        // word that must be said even then (a caller's completion).
        template <class F>
        void finish(F f) const {
            onMainThread([guard = guard_, kind = kind_, generation = generation_, f = std::move(f)]() mutable {
                Owner* owner = guard.data();
                f(owner, owner != nullptr && (!kind || kind->current(generation)));
            });
        }

    private:
        friend class BackgroundJobs;
        QPointer<Owner> guard_;
        const JobKind* kind_ = nullptr;  // read on the main thread only, after the guard
        int generation_ = 0;
        std::stop_token stop_;
    };

    explicit BackgroundJobs(Owner* owner) : owner_(owner) {}

    // Runs work(context) on a worker thread as the current job of `kind`
    // (begun by the caller with kind.begin()). The job's stop token is the
    // kind's, also requested when this object goes.
    template <class Work>
    void start(const JobKind& kind, Work work) {
        run(&kind, kind.generation(), kind.source(), std::move(work));
    }
    // The same for a job that nothing replaces and no one stops but the
    // owner's end.
    template <class Work>
    void start(Work work) {
        run(nullptr, 0, std::stop_source(), std::move(work));
    }

private:
    template <class Work>
    void run(const JobKind* kind, int generation, std::stop_source stop, Work work) {
        Context context;
        context.guard_ = owner_;
        context.kind_ = kind;
        context.generation_ = generation;
        context.stop_ = stop.get_token();
        threads_.start([context, work = std::move(work)](std::stop_token) mutable { work(context); }, stop);
    }

    Owner* owner_;
    WorkerThreads threads_;
};

}  // namespace orvana
