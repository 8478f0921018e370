/*
 * Saves finished utterances as lines of text and reads them back up to the last complete record.
 * Writing and reading share one format: header and record make the text, for a whole journal as
 * for a single append, and parseWithLength takes it apart. That function also tells how many bytes
 * were usable, from which Writer decides whether it can append to the file or must rewrite it
 * first. Once opened, a Writer only adds at the end, and remove() ends its work.
 */
#include "speech/journal.h"

#include "model/files.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace orvana::SpeechJournal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view magic = "orvana-listening";

// Turns an errno value into the exceptions the header promises; a full disk and a used-up quota
// count as the same thing.
[[noreturn]] void fail(const fs::path& file, int error) {
    if (error == ENOSPC || error == EDQUOT) throw DiskFull();
    throw fs::filesystem_error("journal", file, std::error_code(error, std::generic_category()));
}

nlohmann::json toJson(const Job& j) {
    return {{"source", j.source},         {"sourceBytes", j.sourceBytes}, {"sourceChanged", j.sourceChanged},
            {"seconds", j.seconds},       {"language", j.language},       {"vocabulary", j.vocabulary},
            {"engine", j.engine},         {"from", j.from},               {"to", j.to}};
}

// A missing field or one of the wrong type throws inside and makes the whole job unreadable;
// fields not named here are ignored.
std::optional<Job> jobFrom(const nlohmann::json& v) {
    try {
        Job j;
        j.source = v.at("source").get<std::string>();
        j.sourceBytes = v.at("sourceBytes").get<std::uintmax_t>();
        j.sourceChanged = v.at("sourceChanged").get<std::int64_t>();
        j.seconds = v.at("seconds").get<double>();
        j.language = v.at("language").get<std::string>();
        j.vocabulary = v.at("vocabulary").get<std::vector<std::string>>();
        j.engine = v.at("engine").get<std::string>();
        j.from = v.at("from").get<double>();
        j.to = v.at("to").get<double>();
        return j;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// dump() without an indent gives one line and escapes newlines inside strings, so the job always
// fills exactly the second line.
std::string header(const Job& job) {
    return std::string(magic) + " " + std::to_string(version) + "\nJ " + toJson(job).dump() + "\n";
}

// An utterance over samples 0 to 16000 with two tokens gives "A 0 16000 2" and then two token
// lines.
std::string record(const SpeechWorker::Kept& k) {
    std::string out = "A " + std::to_string(k.span.begin) + " " + std::to_string(k.span.end) + " " +
                      std::to_string(k.tokens.size()) + "\n";
    for (const auto& t : k.tokens) out += SpeechWorker::line(t) + "\n";
    return out;
}

// The whole field must be the number: an empty field and "12x" are refused, and so is "-1" for an
// unsigned type.
template <class T>
std::optional<T> number(std::string_view field) {
    T value{};
    const char* end = field.data() + field.size();
    const auto r = std::from_chars(field.data(), end, value);
    if (field.empty() || r.ec != std::errc{} || r.ptr != end) return std::nullopt;
    return value;
}

// Takes the next whole line (without its newline); nothing when the text
// has no newline left, as in a record cut short.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& at) {
    const auto nl = text.find('\n', at);
    if (nl == std::string_view::npos) return std::nullopt;
    const auto line = text.substr(at, nl - at);
    at = nl + 1;
    return line;
}

// The journal and how much of the text its whole pieces take.
std::optional<std::pair<Journal, std::size_t>> parseWithLength(std::string_view text) {
    std::size_t at = 0;
    const auto first = nextLine(text, at);
    // The version is part of the comparison, so a journal of another version is not read at all.
    if (!first || *first != std::string(magic) + " " + std::to_string(version)) return std::nullopt;
    const auto second = nextLine(text, at);
    if (!second || !second->starts_with("J ")) return std::nullopt;
    const auto value = nlohmann::json::parse(second->substr(2), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    auto job = jobFrom(value);
    if (!job) return std::nullopt;
    Journal journal{std::move(*job), {}};
    // Moves only past complete records, while `at` runs ahead into the one being read. If records
    // end at byte 850 and the next breaks off at 900, this stays 850.
    std::size_t whole = at;
    for (;;) {
        auto head = nextLine(text, at);
        if (!head || !head->starts_with("A ")) break;
        std::string_view rest = head->substr(2);
        std::size_t fields[3];
        bool ok = true;
        // A missing field leaves an empty rest, which number() refuses. A refused field stays
        // unset, so `ok` must be tested before the fields are used.
        for (auto& f : fields) {
            const auto space = rest.find(' ');
            const auto n = number<std::size_t>(rest.substr(0, space));
            ok = ok && n.has_value();
            if (n) f = *n;
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
        if (!ok || fields[0] > fields[1]) break;
        SpeechWorker::Kept k{{fields[0], fields[1]}, {}};
        for (std::size_t i = 0; ok && i < fields[2]; ++i) {
            const auto line = nextLine(text, at);
            const auto event = line ? SpeechWorker::parse(*line) : std::nullopt;
            // A line that parses as some other kind of event spoils the record just as an
            // unreadable one does.
            const auto* token = event ? std::get_if<SpeechWorker::Token>(&*event) : nullptr;
            if (token) k.tokens.push_back(*token);
            else ok = false;
        }
        if (!ok) break;
        journal.heard.push_back(std::move(k));
        whole = at;
    }
    return std::pair(std::move(journal), whole);
}

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Only a read error counts. An empty file gives an empty text, which the parser then refuses
    // for want of a header.
    if (in.bad()) return std::nullopt;
    return text.str();
}

void writeAll(int fd, const fs::path& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(file, errno);
        // A write that takes nothing is treated as a full disk, since trying again could loop for
        // ever.
        if (n == 0) fail(file, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Counts from the file clock's own epoch, which need not be 1970. The number serves for
// comparison, and sameSource() must work it out in the same way.
std::int64_t changedAt(const fs::path& file) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(fs::last_write_time(file).time_since_epoch()).count();
}

}  // namespace

Job jobFor(const fs::path& video, const std::string& language, const std::vector<std::string>& vocabulary,
           const std::string& engine) {
    Job job;
    // Normalised by text alone: "/a/./b/../v.mp4" becomes "/a/v.mp4", and symbolic links are not
    // followed.
    job.source = fs::absolute(video).lexically_normal().string();
    job.sourceBytes = fs::file_size(video);
    job.sourceChanged = changedAt(video);
    job.language = language;
    job.vocabulary = vocabulary;
    job.engine = engine;
    return job;
}

// A video that is gone or cannot be looked at counts as changed.
bool sameSource(const Job& job, const fs::path& video) {
    std::error_code ec;
    const auto bytes = fs::file_size(video, ec);
    if (ec) return false;
    const auto changed = fs::last_write_time(video, ec);
    if (ec) return false;
    return job.source == fs::absolute(video).lexically_normal().string() && job.sourceBytes == bytes &&
           job.sourceChanged == std::chrono::duration_cast<std::chrono::nanoseconds>(changed.time_since_epoch()).count();
}

double Journal::heardSeconds() const {
    std::size_t samples = 0;
    for (const auto& k : heard) samples += k.span.size();
    // Utterances of 16000 and 24000 samples make 2.5 seconds; the silence between them is not
    // counted.
    return double(samples) / 16000.0;  // the recogniser's rate (speech/decoder.h)
}

std::string text(const Journal& journal) {
    std::string out = header(journal.job);
    for (const auto& k : journal.heard) out += record(k);
    return out;
}

std::optional<Journal> parse(std::string_view text) {
    auto parsed = parseWithLength(text);
    if (!parsed) return std::nullopt;
    return std::move(parsed->first);
}

std::optional<Journal> read(const fs::path& file) {
    const auto bytes = readText(file);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<Job> readJob(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string first, second;
    if (!std::getline(in, first) || !std::getline(in, second)) return std::nullopt;
    // getline drops the newlines, and the parser takes only lines that end in one, so they are put
    // back.
    auto parsed = parseWithLength(first + "\n" + second + "\n");
    if (!parsed) return std::nullopt;
    return std::move(parsed->first.job);
}

void remove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// Leaves the file holding this job's header and complete records only, then opens it for
// appending. The job must match in every field for the earlier utterances to be kept.
Writer::Writer(fs::path file, Job job) : file_(std::move(file)), job_(std::move(job)) {
    const auto bytes = readText(file_);
    auto parsed = bytes ? parseWithLength(*bytes) : std::nullopt;
    const bool same = parsed && parsed->first.job == job_;
    if (same) before_ = std::move(parsed->first.heard);
    // A journal of another job, or one whose end was cut short (appending
    // after the cut would hide what follows), is written afresh; one that
    // is whole is appended to as it is.
    if (!same || parsed->second != bytes->size()) {
        try {
            files::writeAtomically(file_, text(Journal{job_, before_}));
        } catch (const fs::filesystem_error& e) {
            // std::errc has no name for a used-up quota, hence the comparison with the raw value.
            if (e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT) throw DiskFull();
            throw;
        }
    }
    // There is no O_CREAT because the file exists by now, whether kept or just written.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) fail(file_, errno);
    flushed_ = std::chrono::steady_clock::now();
}

// Syncs directly instead of through flush(), which throws, and a destructor must not.
Writer::~Writer() {
    if (fd_ < 0) return;
    if (dirty_) (void)::fdatasync(fd_);
    ::close(fd_);
}

void Writer::add(const SpeechWorker::Kept& utterance) {
    if (fd_ < 0) return;
    writeAll(fd_, file_, record(utterance));
    dirty_ = true;
    // There is no timer: the age is looked at only here. After a flush at 10.0 s, an utterance at
    // 11.5 s is only written, and one at 12.1 s brings the next flush.
    if (std::chrono::steady_clock::now() - flushed_ >= flushEvery) flush();
}

void Writer::flush() {
    if (fd_ < 0 || !dirty_) return;
    // On failure the exception leaves dirty_ set, so the destructor tries once more.
    if (::fdatasync(fd_) != 0) fail(file_, errno);
    dirty_ = false;
    flushed_ = std::chrono::steady_clock::now();
}

void Writer::remove() {
    if (fd_ >= 0) ::close(fd_);
    // Makes later calls of add() and flush(), and the destructor, do nothing.
    fd_ = -1;
    SpeechJournal::remove(file_);
}

}  // namespace orvana::SpeechJournal
