// The recogniser's worker processes, seen from the process that uses them.
//
// Recognition runs in worker processes rather than threads, because
// PocketSphinx ends the whole process (exit or crash) on some damaged model
// files instead of reporting an error, and because a worker can be stopped
// at once when the user cancels, even in the middle of loading a model or
// finishing an utterance. A WorkerProcess starts the first worker, the
// program orvana-speech-worker (decoder.h), hands it the sound and gives
// the pipe its reports arrive on. Whatever way it ends, the worker is
// killed (and the others with it) and reaped, and the pipes are closed.
// The same program, started with other arguments, guesses pronunciations
// with espeak-ng (pronunciation.h), for the same reasons of safety.
//
// The calling process is never forked: it may run other threads, and a
// forked copy of it would inherit whatever locks they held at that moment.
// The worker is started with posix_spawn, which runs nothing of ours
// between the fork and the exec.
#pragma once

#include "speech/worker_protocol.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvana::SpeechWorker {

class WorkerProcess {
public:
    // Starts `program` for `setup` (whose `parent` it fills in); the
    // worker loads the model at once. The workers die with the thread that
    // called this. Throws CaptionError::speechUnavailable when the program
    // cannot be run, std::runtime_error when no process can be started.
    WorkerProcess(const std::filesystem::path& program, Setup setup);
    // Starts `program` with `arguments` (after its name), in the same way.
    WorkerProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Hands the worker what it works on (the sound file's name); once only.
    void send(const std::string& text);

    // The read end of the workers' pipe; at its end every worker has ended.
    [[nodiscard]] int results() const { return results_; }

    // Calls `line` with each line of the pipe (without its newline) until
    // every worker has ended. Throws Cancelled soon after `stop` (the
    // destructor then stops the workers at once), std::runtime_error when
    // the pipe cannot be watched, and CaptionError::speechUnavailable when
    // the workers say nothing for `silence`: a worker reports every tenth
    // of a second of sound it decodes, so one that is quiet that long (a
    // damaged model can send the library round in circles) is stuck.
    void readLines(std::stop_token stop, const std::function<void(std::string_view line)>& line,
                   std::chrono::milliseconds silence = std::chrono::seconds(60));

    // Waits for the first worker to end; false when it failed. A program
    // that ignores SIGCHLD never sees its children's ends; then only the
    // work delivered can tell.
    bool reap();

private:
    pid_t pid_ = -1;
    int results_ = -1;
    int command_ = -1;
};

// What the workers heard in a sound file.
struct Heard {
    std::vector<std::vector<Token>> utterances;  // the tokens of each utterance (or planned stretch), in order
    double seconds = 0;                          // the whole file's length
};

// An utterance's words, by the samples it is: what a recognition keeps as
// it goes, and takes up again when it starts over on the same sound.
struct Kept {
    SpeechAudio::Span span;
    std::vector<Token> tokens;  // their utterance numbers are those of the run that heard them
    friend bool operator==(const Kept&, const Kept&) = default;
};

// What collect() keeps of a recognition as it goes, and what it takes up
// from an earlier one of the same sound.
struct Keeping {
    // Heard in an earlier run: an utterance of the same samples is not
    // decoded again (the setup must name Setup::skip; collect() writes it)
    // and gets these words.
    std::vector<Kept> before;
    // Called with each utterance as soon as it is finished (not those of
    // `before`), on the calling thread. What it throws ends the collect.
    std::function<void(const Kept&)> heard;
};

// How slowly the workers may decode before they count as stuck: less than
// `share` of the sound's own length decoded over `window` of wall time (a
// damaged model can leave the library decoding ever slower while it still
// reports).
struct Pace {
    std::chrono::milliseconds window = std::chrono::seconds(60);
    double share = 0.1;
};

// Hands `wav` to the worker and reads its reports until every worker has
// ended; `progress` gets the share of the samples decoded (0…1). Throws
// Cancelled soon after `stop` is requested, std::runtime_error when the
// file cannot be read, CaptionError::speechUnavailable when a worker
// failed, an utterance was never finished, or the workers decoded slower
// than `pace` allows. When the model never loaded, the error's payload
// says why: the library's complaint, or that it could not load it.
// With `keeping`, the utterances of keeping->before count as decoded from
// the start (progress starts at their share) and each one finished is
// handed to keeping->heard.
[[nodiscard]] Heard collect(WorkerProcess& worker, const std::filesystem::path& wav,
                            const std::function<void(double)>& progress, std::stop_token stop, Pace pace = {},
                            const Keeping* keeping = nullptr, const std::filesystem::path& skip = {});

// collect() for a worker started with an acoustic model adapted to the
// user's voice (voice_profile.h) in the place of the model's own. When
// the workers fail with it (CaptionError::speechUnavailable), the sound is
// handed to a worker started for `plain`, the same setup with the model's
// own acoustic folder. Only when that one serves is the adapted model the
// cause: then `unusable` is called, on this thread, with the first
// failure's payload (why the model did not load; empty when it loaded and
// failed later), and what the second worker heard is returned. Otherwise
// it throws what the second worker's collect() throws. `progress` starts
// again from 0 with the second worker.
[[nodiscard]] Heard collectWithVoice(WorkerProcess& worker, const std::filesystem::path& program, const Setup& plain,
                                     const std::filesystem::path& wav, const std::function<void(double)>& progress,
                                     std::stop_token stop,
                                     const std::function<void(const std::string& why)>& unusable,
                                     const Keeping* keeping = nullptr);

}  // namespace orvana::SpeechWorker
