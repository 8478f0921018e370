// Transcription: which languages captions can be made in, which one a
// project starts with, and the driver that turns the speech in a video into
// timed words. Stateless; the speech engine is passed in, or the installed
// one (PocketSphinx with the installed models) is used.
#pragma once

#include "model/caption.h"
#include "speech/engine.h"
#include "speech/readable.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana::Transcriber {

// One language captions can be made in.
struct Language {
    std::string id;    // BCP 47 tag, "en-US"; what Project::languageID stores
    std::string name;  // display name in the user's language, or the id when there is none
    friend bool operator==(const Language&, const Language&) = default;
};

// The installed engine's languages, named and sorted for the user's locale.
[[nodiscard]] std::vector<Language> languages();

// The engine's languages, each tag once (the first wins), named in the
// language of `displayLocale` (an ICU locale id such as "de_AT") and sorted
// by name with that locale's collation, ignoring case (stable: equal names
// keep the engine's order).
[[nodiscard]] std::vector<Language> languages(const SpeechEngine& engine, const std::string& displayLocale);

// The tag a project should use, given its stored tag (possibly empty), the
// language list and the user's language and region codes ("de", "AT"):
// the stored tag when listed; else language-region when listed; else the
// language's preferred variant (en-US, es-ES, fr-FR, de-DE, pt-BR, zh-CN,
// it-IT, ja-JP) or the first entry of the language; else en-US when
// listed; else the first entry; else "en-US". Tags compare exactly.
[[nodiscard]] std::string preferred(const std::string& current, const std::vector<Language>& list,
                                    const std::string& language, const std::optional<std::string>& region);

// The same with language and region from the user's locale.
[[nodiscard]] std::string preferred(const std::string& current, const std::vector<Language>& list);

// A progress report: a user-facing text ending in "…" and, when progress
// can be measured, a fraction from 0 to 1. May be called from any thread,
// one call at a time.
using Status = std::function<void(const std::string& text, std::optional<double> fraction)>;

// Turns the speech in a video file into words, in `languageID` ("" means
// "en-US"), with times in seconds from the start of the file. Reports
// "Getting the sound from the video…" (no fraction) and then "Listening…"
// with the share of the sound recognised so far (from 0, never
// decreasing). An empty list means nothing was said.
// Throws the errors of VideoPipeline::extractAudio unchanged,
// CaptionError::languageNotSupported (with the language's display name)
// when no installed model serves the language,
// CaptionError::speechUnavailable when the engine cannot run, and
// Cancelled soon after `stop` is requested. The temporary sound file is
// removed on every way out. The words are written as captions show them
// (SpeechText::written with `rules`: in English numbers as digits and
// names with their capitals); what the engine recognised is not kept.
// Filler words ("um", "uh") come back marked `filler`, in lower case and
// in time order with the rest, for cutting; they are never caption text
// (Cuts::splitFillers parts them).
//
// With a journal (Keeping::journal, speech/journal.h), what is heard is
// kept there as it goes, and a journal of the same job left by a run that
// stopped half way is taken up: its utterances are not heard again, and
// the words are those an uninterrupted run gives. A run that ends with
// the words removes the journal; one that is stopped or fails leaves it
// for the next. A journal that cannot be written stops the run with
// SpeechJournal::DiskFull ("the disk is full") or the system's message.
struct Keeping {
    std::filesystem::path journal;  // empty: nothing is kept
    // Told, on the calling thread, when the run takes up what an earlier
    // one heard: its seconds of speech, and the sound's length.
    std::function<void(double heard, double seconds)> resumed;
};

[[nodiscard]] std::vector<Word> transcribe(const std::filesystem::path& video, const std::string& languageID,
                                           const Status& status, std::stop_token stop = {},
                                           const SpeechText::Rules& rules = {}, const Keeping& keeping = {});

// The same with a given engine, naming languages in `displayLocale`.
[[nodiscard]] std::vector<Word> transcribe(const SpeechEngine& engine, const std::filesystem::path& video,
                                           const std::string& languageID, const Status& status,
                                           std::stop_token stop, const std::string& displayLocale,
                                           const SpeechText::Rules& rules = {}, const Keeping& keeping = {});

// The words a journal kept of a recognition stopped half way, written as
// transcribe() writes them by `rules` (the journal's own vocabulary
// counts): the lines of "Stop and keep what's done". Empty when `journal`
// holds none or is not a journal.
[[nodiscard]] std::vector<Word> keptWords(const std::filesystem::path& journal, const SpeechText::Rules& rules = {});

}  // namespace orvana::Transcriber
