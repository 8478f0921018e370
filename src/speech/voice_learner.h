// Learning the user's voice: the acoustic model adapted to the speech of
// lines whose words are known (corrected or confirmed captions, lines of
// the user's script), with SphinxTrain's tools.
//
// The steps: the model files the tools need are made from the packaged
// model (its mixture weights from sendump, model_files.h; its model
// definition as text by pocketsphinx_mdef_convert); every known word gets
// its pronunciation from the dictionary or, when the dictionary lacks it,
// guessed as the script aligner guesses it; the cepstra of each line are
// computed as the recogniser computes them; bw gathers the statistics of
// the model's Gaussians over the lines. From them come the adapted models
// the amount of speech calls for (methods()): a shift of all means for
// less than a minute, MLLR (one transform of all means) and MAP (each
// Gaussian moved as far as its own data allows; strong, right for a few
// minutes of speech and more) beyond. A tenth of the lines is held out of
// all of this, then recognised with the plain model, with the profile in
// place (when it serves the language) and with each adapted model: the
// adapted one with the fewest word errors becomes the profile, and only
// when it makes fewer errors than the plain model and than the profile in
// place. So the amount of speech decides how much adaptation is applied,
// by measurement; a profile never makes recognition worse on the user's
// own lines; and learning from one project does not replace a profile
// learned from many that recognises these lines better.
//
// Every tool runs as a worker program (worker.h) at low priority: started
// without forking this process, stopped at once on a stop request, and
// dying with the thread that started it. Everything is written in a
// working folder beside the profile and removed however learning ends;
// the old profile is replaced in one rename only at the very end
// (voice_profile.h), so a stop or a full disk leaves it whole.
#pragma once

#include "model/caption.h"
#include "speech/models.h"
#include "speech/pocketsphinx.h"
#include "speech/voice_profile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana::VoiceLearner {

// A stretch of a recording and the words said in it, as written.
struct KnownLine {
    double start = 0;  // seconds from the start of the recording
    double end = 0;
    std::vector<std::string> words;
    friend bool operator==(const KnownLine&, const KnownLine&) = default;
};

// A recording (16 kHz mono 16-bit PCM WAV) and its known lines, in time order.
struct Recording {
    std::filesystem::path wav;
    std::vector<KnownLine> lines;
};

// Caption lines as stretches to learn from: lines whose gap is at most
// `join` seconds become one stretch (a stretch ends before it would pass
// `longest` seconds), each widened by up to `margin` seconds on either
// side without reaching into the words of its neighbours, and kept inside
// [from, to]. Lines without words, or with words outside [from, to], are
// left out. Pure.
[[nodiscard]] std::vector<KnownLine> knownLines(const std::vector<CaptionLine>& lines, double from, double to,
                                                double join = 0.5, double longest = 15, double margin = 0.15);

// Word errors of `heard` against `said` (substitutions, insertions and
// deletions, the edit distance over words). Pure.
[[nodiscard]] std::size_t wordErrors(const std::vector<std::string>& said, const std::vector<std::string>& heard);

// The adaptations worth trying with `seconds` of speech to learn from,
// gentlest first: "bias" (MLLR shifting all means alike) below a minute,
// where anything stronger learns the lines rather than the voice; "bias",
// "mllr" (one transform of all means) and "map" (each Gaussian moved as
// far as its own data allows) up to three minutes; "mllr" and "map" from
// then on. The held-out check picks among them. Pure.
[[nodiscard]] std::vector<std::string> methods(double seconds);

// Too little known speech to learn from.
class NotEnoughSpeech : public std::runtime_error {
public:
    NotEnoughSpeech(double have, double need, std::size_t leftOut = 0);
    double have, need;    // seconds
    std::size_t leftOut;  // lines whose words did not match their sound
};

struct Options {
    std::vector<std::filesystem::path> roots = standardModelRoots();
    std::filesystem::path worker = standardWorkerProgram();
    std::filesystem::path sphinxtrain = "/usr/lib/sphinxtrain";        // bw, map_adapt, mllr_solve, mllr_transform
    std::filesystem::path mdefConvert = "/usr/bin/pocketsphinx_mdef_convert";
    double minimumSeconds = 120;  // less known speech than this is refused
    // A line whose words the aligner finds less of in its sound than this
    // share (ScriptAligner::matchShares) is left out: its text is wrong, or
    // its times are.
    double minimumMatch = 0.75;
    int workers = 0;              // decoders for the held-out check; 0: one per core, at most 4
    // Where the held-out check keeps and finds the model's trimmed
    // dictionary (dictionary_cache.h); empty: none.
    std::filesystem::path cache = standardCacheFolder();
};

// How far learning is: a user-facing text ending in "…" and, where it can
// be measured, the share of that step done. May be called from any thread,
// one call at a time.
using Status = std::function<void(const std::string& text, std::optional<double> fraction)>;

struct Outcome {
    bool kept = false;               // the new profile is in place of the old one
    VoiceProfile::Record record;     // what the best adapted model measured (also when not kept)
    // Word errors of the profile that was in place on the same held-out
    // lines; none when there was none usable for the language.
    std::optional<std::int64_t> currentErrors;
    double knownSeconds = 0;         // speech in the lines learned from, held-out ones included
    std::size_t leftOut = 0;         // lines whose words did not match their sound
};

// "Kept your current voice profile: on these held-out lines its errors
// are 7 %, the new one's 21 %." when the new profile beat the plain model
// but not the profile in place, which stays; nothing otherwise. Pure.
[[nodiscard]] std::optional<std::string> keptCurrentText(const Outcome& outcome);

// Learns a profile for `language` (a BCP 47 tag; "" means "en-US") from
// the recordings' known lines and, when it measures better on the
// held-out lines than the plain model and than the profile at `folder`
// (when that one is for the language and the recogniser can load it),
// puts it in place at `folder` (whose parent is made when missing). Lines
// with a word that cannot be pronounced are left out, and so are lines
// whose words match their sound badly (Options::minimumMatch). A profile
// at `folder` that the recogniser cannot load is marked unreadable
// (voice_profile.h). Throws NotEnoughSpeech when the lines left hold
// less than Options::minimumSeconds, CaptionError::languageNotSupported when no
// model serves the language, CaptionError::speechUnavailable when the
// recogniser cannot run, std::runtime_error naming the tool when a
// SphinxTrain tool is missing or fails, std::filesystem::filesystem_error
// when the working folder cannot be written (a full disk), Cancelled soon
// after `stop`. On every way out but success the profile at `folder` is
// as it was and the working folder is gone.
[[nodiscard]] Outcome learn(const std::vector<Recording>& recordings, const std::string& language,
                            const std::filesystem::path& folder, const Status& status, std::stop_token stop,
                            const Options& options = {});

}  // namespace orvana::VoiceLearner
