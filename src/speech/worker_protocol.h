// What the recogniser's worker processes are told and what they report.
//
// The first worker is a program of its own (orvana-speech-worker), told the
// model and how to cut and share the work in its arguments (Setup), then
// the name of the sound file on its command channel. All workers report on
// one pipe, a text line per event, each line written in one piece (shorter
// than PIPE_BUF, so lines of different workers never mix):
//   "S <samples> <utterances> <seconds>"    the sound: samples to decode, utterances, length
//   "E <message>"                           the sound file cannot be read
//   "R <message>"                           the model did not load: what the library said
//   "P <n>"                                 n more samples decoded
//   "W <utterance> <start> <end> <token>"   a recognised token, seconds from the file start
//   "W <utterance> <start> <end> <token> <posterior> <overlap> <lighter> <heavier> <backoff> <phones>
//      <spread> <kept>"
//                                           the same with what the decoder knew of it (Cues)
//   "U <utterance>"                         that utterance is finished
//   "A <utterance> <begin> <end> <kept>"    the utterance's samples; kept 1: the caller has its
//                                           words from before (Setup::skip) and it is not decoded
// Numbers are written and read the same way whatever locale either process
// runs in: a decimal point, no grouping.
#pragma once

#include "speech/audio.h"
#include "speech/models.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvana::SpeechWorker {

// The first worker's file descriptors for its command channel (it reads
// the sound file's name up to the end) and for the results pipe.
constexpr int commandChannel = 3;
constexpr int resultsChannel = 4;

// What the first worker knows from the start.
struct Setup {
    SpeechModel model;
    int workers = 1;  // decoders wanted, at least 1
    SpeechAudio::SplitOptions split;
    std::filesystem::path trimmed;     // the model's trimmed dictionary, when the cache holds a sound one
    std::filesystem::path newTrimmed;  // otherwise the key to write one under; empty: nowhere
    // A plan (planText) that says which stretches of the sound to decode and
    // the words each must hold, in order, instead of recognising every
    // utterance with the language model; empty: none.
    std::filesystem::path plan;
    // A language model of the words the user wants recognised (ARPA text,
    // unigrams), mixed with the model's own when recognising; the
    // dictionary (trimmed) must say them all. Empty: none.
    std::filesystem::path vocabulary;
    // Stretches of the sound (spansText) whose words the caller already
    // has, from an earlier recognition of the same sound that was stopped
    // half way: an utterance of exactly those samples is not decoded
    // again. Empty: none.
    std::filesystem::path skip;
    long parent = 0;                   // the process that starts the first worker, which ends when it does
    friend bool operator==(const Setup&, const Setup&) = default;
};

// One stretch of a plan: samples [span.begin, span.end) of the sound hold
// the dictionary words `words`, in this order, with pauses and noises
// anywhere between them.
struct PlannedStretch {
    SpeechAudio::Span span;
    std::vector<std::string> words;  // dictionary words: no white space
    friend bool operator==(const PlannedStretch&, const PlannedStretch&) = default;
};

// A plan as the worker reads it from its file: a line per stretch,
// "<begin> <end> <word>…".
[[nodiscard]] std::string planText(const std::vector<PlannedStretch>& plan);

// The plan in a file's text; nothing when any line is not a stretch with
// begin ≤ end and at least one word.
[[nodiscard]] std::optional<std::vector<PlannedStretch>> parsePlan(std::string_view text);

// Stretches of samples as the worker reads them from a file: a line per
// stretch, "<begin> <end>".
[[nodiscard]] std::string spansText(const std::vector<SpeechAudio::Span>& spans);

// The stretches in a file's text; nothing when any line is not a stretch
// with begin ≤ end.
[[nodiscard]] std::optional<std::vector<SpeechAudio::Span>> parseSpans(std::string_view text);

// Everything a command channel carries, up to its end; empty when reading
// it failed.
[[nodiscard]] std::string readAll(int fd);

// The first worker's arguments (after the program's name) for a setup.
[[nodiscard]] std::vector<std::string> arguments(const Setup& setup);

// The setup in a first worker's arguments; nothing when they are not
// complete arguments of ours.
[[nodiscard]] std::optional<Setup> parseArguments(const std::vector<std::string_view>& arguments);

// The worker program in its other part: guessing pronunciations with
// espeak-ng (pronunciation.h). It reads words, one a line, from its
// command channel up to the end, then writes "<word>\t<phones>" lines,
// the phones in espeak-ng's IPA ("h_ə_l_ˈoʊ"), for those it can say.
struct Pronouncing {
    std::string voice;  // espeak-ng's name for it ("en-us")
    long parent = 0;    // as in Setup
    friend bool operator==(const Pronouncing&, const Pronouncing&) = default;
};
[[nodiscard]] std::vector<std::string> arguments(const Pronouncing& pronouncing);
[[nodiscard]] std::optional<Pronouncing> parsePronouncing(const std::vector<std::string_view>& arguments);

struct Sound {
    std::size_t samples = 0;     // to decode, over all utterances
    std::size_t utterances = 0;
    double seconds = 0;          // the whole file's length
    friend bool operator==(const Sound&, const Sound&) = default;
};
struct Unreadable {
    std::string message;  // one line
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
struct Refused {
    std::string message;  // one line: the speech library's first complaint, naming the file
    friend bool operator==(const Refused&, const Refused&) = default;
};
struct Decoded {
    std::size_t samples = 0;  // decoded since the last report
    friend bool operator==(const Decoded&, const Decoded&) = default;
};
// What the decoder knew of a word it recognised, for judging how sure it
// may be of it (speech/confidence.h).
struct Cues {
    double posterior = 1;  // of the word in the utterance's word lattice, 0…1
    // The word's share, at its best frame, of the posteriors of all the
    // lattice's links through that frame, 0…1: the same word heard with
    // other boundaries counts for it.
    double overlap = 1;
    // Whether the lattice's best path with the language model weighed half
    // and twice as much holds the word too (over most of its frames).
    bool lighter = true, heavier = true;
    int backoff = 0;       // words of context the language model scored it with (1: the word alone); 0: none
    int phones = 0;        // in the word's pronunciation; 0: unknown
    // How spread the lattice is over words in the word's middle frame: the
    // entropy (natural log) of the posteriors of the words through it.
    double spread = 0;
    // The share of the utterance's best hypotheses (the lattice's n-best
    // list) that hold the word too (over most of its frames), 0…1.
    double kept = 1;
    friend bool operator==(const Cues&, const Cues&) = default;
};
struct Token {
    std::uint32_t utterance = 0;
    double start = 0, end = 0;  // seconds from the start of the file
    std::string text;           // no white space
    std::optional<Cues> cues = std::nullopt;  // none for a planned stretch's words: they were given, not guessed
    friend bool operator==(const Token&, const Token&) = default;
};
struct Finished {
    std::uint32_t utterance = 0;
    friend bool operator==(const Finished&, const Finished&) = default;
};
// Which samples an utterance is, told before any is decoded.
struct Stretch {
    std::uint32_t utterance = 0;
    SpeechAudio::Span span;
    bool kept = false;  // one of Setup::skip: not decoded, nothing more is said of it
    friend bool operator==(const Stretch&, const Stretch&) = default;
};
using Event = std::variant<Sound, Unreadable, Refused, Decoded, Token, Finished, Stretch>;

// The line for an event, without its newline; at most 1000 bytes (a long
// message is cut).
[[nodiscard]] std::string line(const Event& event);

// The event a line (without its newline) reports; nothing for a line that
// is none of ours.
[[nodiscard]] std::optional<Event> parse(std::string_view line);

// Writes events to a worker's end of the pipe. A worker whose reader is
// gone has nobody to work for, and ends at once.
class Reporter {
public:
    explicit Reporter(int fd) : fd_(fd) {}
    void send(const Event& event);

private:
    int fd_;
};

}  // namespace orvana::SpeechWorker
