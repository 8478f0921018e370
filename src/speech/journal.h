// What a recognition has heard so far, kept in the project's folder as it
// goes, so that one stopped half way (a crash, a power cut, the worker
// killed, the window closed) goes on from there the next time instead of
// starting over, and so that "Stop and keep what's done" has the words.
//
// The journal is a small text file written in pieces that each arrive
// whole or are left out when it is read. Its header, written atomically
// (a temporary file, flushed, renamed) when a run starts, names the
// format's version and the job (Job); then a record for each finished
// utterance is appended in one write: a line "A <begin> <end> <tokens>"
// (its samples and how many token lines follow) and the token lines in the
// workers' own format (worker_protocol.h), whose numbers read back as the
// same values in any locale. A record cut short (by a crash, a full disk)
// is left out when the journal is read, and so is everything after it.
// Appends reach the disk at most `flushEvery` apart and when the run ends,
// so that a power cut costs at most that much of the work heard again, and
// a killed worker only the utterances it was decoding.
//
// A journal belongs to one job: a run whose job differs in anything (the
// video file changed, another language, other words to listen for, another
// model or voice profile) starts a new one. A finished run removes it, and
// so does the user who drops what was heard.
//
// Threading: a Writer is used on one thread at a time; read() and remove()
// on any, one process writing a journal at a time (the project's speech
// job).
#pragma once

#include "speech/worker.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvana::SpeechJournal {

constexpr int version = 1;
// The journal's name in a project's folder.
inline constexpr const char* fileName = "listening.journal";
constexpr std::chrono::seconds flushEvery{2};

// What a recognition is of. Two runs with equal jobs hear the same.
struct Job {
    std::string source;              // the video's absolute path
    std::uintmax_t sourceBytes = 0;  // its size
    std::int64_t sourceChanged = 0;  // its last change, nanoseconds since the epoch
    double seconds = 0;              // the length of its sound
    std::string language;            // BCP 47 tag the words are heard in
    std::vector<std::string> vocabulary;  // the user's words listened for (model/vocabulary.h entries)
    std::string engine;              // what the engine heard with: SpeechEngine::identity()
    // The stretch of the source listened to, in seconds; the whole sound
    // (0 to `seconds`) is all recognition listens to today, whatever the
    // project's trim, so that a trim changed later needs no new run.
    double from = 0, to = 0;
    friend bool operator==(const Job&, const Job&) = default;
};

// The job for recognising `video` (which must exist) in `language`, with
// the source's identity filled in; `seconds` and `to` are for the caller,
// once the sound is out. Throws std::filesystem::filesystem_error.
[[nodiscard]] Job jobFor(const std::filesystem::path& video, const std::string& language,
                         const std::vector<std::string>& vocabulary, const std::string& engine);

// Whether `job` was of `video` as the file is now (same name, size and
// last change).
[[nodiscard]] bool sameSource(const Job& job, const std::filesystem::path& video);

struct Journal {
    Job job;
    std::vector<SpeechWorker::Kept> heard;  // in the order they were finished
    // Seconds of sound in the utterances heard.
    [[nodiscard]] double heardSeconds() const;
};

// The journal's text, and the journal in a text: nothing when the header
// is not one of this version; records cut short are left out with all
// after them.
[[nodiscard]] std::string text(const Journal& journal);
[[nodiscard]] std::optional<Journal> parse(std::string_view text);

// The journal in `file`; nothing when there is none or it cannot be read.
[[nodiscard]] std::optional<Journal> read(const std::filesystem::path& file);

// The job of the journal in `file`, read from its header alone (cheap
// enough for the main thread); nothing when there is none.
[[nodiscard]] std::optional<Job> readJob(const std::filesystem::path& file);

// Removes the journal in `file`, if any (a finished or abandoned run).
void remove(const std::filesystem::path& file);

// A write that failed because the disk (or the user's quota) is full;
// what() is "the disk is full".
class DiskFull : public std::runtime_error {
public:
    DiskFull() : std::runtime_error("the disk is full") {}
};

// The journal of the run going on.
class Writer {
public:
    // Opens the journal in `file` for `job`: what it holds is kept when it
    // was written for the same job, otherwise a new journal is begun.
    // Throws DiskFull, or std::filesystem::filesystem_error with the
    // system's message; the file is as it was then.
    Writer(std::filesystem::path file, Job job);
    // Flushes what was appended (a failure there is lost: what reached the
    // disk is kept).
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // What an earlier run of the same job heard.
    [[nodiscard]] const std::vector<SpeechWorker::Kept>& before() const { return before_; }
    [[nodiscard]] const Job& job() const { return job_; }

    // Appends an utterance, flushing when the last flush is `flushEvery`
    // old. Throws DiskFull or std::filesystem::filesystem_error; what
    // reached the file before stays readable.
    void add(const SpeechWorker::Kept& utterance);
    // Makes everything appended reach the disk.
    void flush();
    // The run finished: the journal goes.
    void remove();

private:
    std::filesystem::path file_;
    Job job_;
    std::vector<SpeechWorker::Kept> before_;
    int fd_ = -1;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point flushed_;
};

}  // namespace orvana::SpeechJournal
