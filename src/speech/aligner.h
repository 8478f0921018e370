// Timing a text the user already has (a script, an article read aloud, a
// lyric sheet) to the speech in a recording. The words are the user's,
// exactly as written; the recogniser only says when each one is spoken.
//
// The recording is first recognised with a language model made from the
// script alone, in parallel utterances as in transcription; the words heard
// are matched to the script's words by sequence alignment, and the matches
// become anchors. Each stretch of script words between two anchors that was
// not heard as written is then aligned on its own, with a grammar that
// allows only those words in that order (with optional pauses between them),
// over the sound between its anchors. A word that still has no time (not
// in the sound, or never pronounced) is placed between its neighbours.
// Words the dictionary does not know are pronounced from their letters.
#pragma once

#include "model/caption.h"
#include "speech/models.h"
#include "speech/pocketsphinx.h"
#include "speech/transcriber.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::ScriptAligner {

// The words of a script as written, split at white space. A piece that is
// only punctuation ("—", "…") joins the word before it, or the word after
// it at the very start. Pure.
[[nodiscard]] std::vector<std::string> words(std::string_view script);

// Why a script file was refused; what() names the file and the reason.
class ScriptFileError : public std::runtime_error {
public:
    enum class Reason { unreadable, tooLong, notText };
    ScriptFileError(Reason reason, const std::string& what) : std::runtime_error(what), reason_(reason) {}
    [[nodiscard]] Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// The text of a script file: UTF-8 (a byte order mark is dropped), at most
// `limit` bytes (a megabyte is some 180,000 words, a day of speech; the
// alignment's memory grows with the script's words times those heard). Throws ScriptFileError when it cannot be read (missing, a
// folder, no permission), is longer, or is not text (a NUL byte, or bytes
// that are not UTF-8, such as a character cut off at the end).
[[nodiscard]] std::string readScript(const std::filesystem::path& file, std::size_t limit = 1 << 20);

struct Options {
    std::vector<std::filesystem::path> roots = standardModelRoots();
    std::filesystem::path worker = standardWorkerProgram();
    int workers = 0;  // decoders at once; 0: one per available core, at most 4
    // An acoustic model folder adapted to the user's voice (a voice
    // profile's, voice_profile.h) that takes the place of the model's own
    // for the language `voiceLanguage`; empty: none.
    std::filesystem::path voice;
    std::string voiceLanguage;
    // Called once when the recogniser could not run with `voice` (a
    // damaged file) and the words were timed with the model's own acoustic
    // folder instead, on the thread that aligns, with why the adapted
    // model did not load (empty when it loaded and failed later). None:
    // nobody is told.
    std::function<void(const std::string& why)> voiceUnusable;
};

// A stretch of a recording, seconds from its start.
struct Span {
    double start = 0;
    double end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// How much of the work is done, 0…1, never decreasing.
using Progress = std::function<void(double fraction)>;

// Times `words` (as written; see words()) to the speech in `wav` (16 kHz
// mono 16-bit PCM), in `language` (a tag the engine lists; "" means
// "en-US"). With `within`, only that stretch of the recording is listened
// to. Returns one Word per word, in order, with the same text, starts
// never decreasing, each end at or after its start, all inside the
// stretch (or the recording). Text that does not match the sound never
// fails: words not heard are placed between their neighbours.
// Throws CaptionError::languageNotSupported when no model serves the
// language, CaptionError::speechUnavailable when the engine cannot run,
// std::runtime_error when the file cannot be read, Cancelled soon after
// `stop` is requested.
[[nodiscard]] std::vector<Word> align(const std::filesystem::path& wav, const std::vector<std::string>& words,
                                      const std::string& language, const Progress& progress, std::stop_token stop,
                                      const Options& options = {}, std::optional<Span> within = std::nullopt);

// Some words said in a stretch of a recording.
struct Passage {
    Span span;
    std::vector<std::string> words;  // as written
    friend bool operator==(const Passage&, const Passage&) = default;
};

// How well each passage's words match its sound, 0…1: the share of its
// words the aligner hears, in its order, inside its stretch, when it
// recognises the recording (16 kHz mono 16-bit PCM) with the words of all
// the passages possible anywhere, as its first pass does. Words that were
// not said, or were said otherwise, are not heard as written, so a wrong
// text scores low; words that cannot be pronounced count as not heard.
// Throws what align() throws.
[[nodiscard]] std::vector<double> matchShares(const std::filesystem::path& wav, const std::vector<Passage>& passages,
                                              const std::string& language, std::stop_token stop,
                                              const Options& options = {});

// The same for the sound of a video: reports "Getting the sound from the
// video…" (no fraction), then "Matching your script to the speech…" with
// the share done. With `within`, only that stretch of the sound is taken
// out of the video. Throws what align() and VideoPipeline::extractAudio
// throw; the temporary sound file is removed on every way out.
[[nodiscard]] std::vector<Word> alignVideo(const std::filesystem::path& video, const std::vector<std::string>& words,
                                           const std::string& languageID, const Transcriber::Status& status,
                                           std::stop_token stop, const Options& options = {},
                                           std::optional<Span> within = std::nullopt);

}  // namespace orvana::ScriptAligner
