// A voice profile: the acoustic model adapted to the user's voice
// (voice_learner.h), kept under `$XDG_DATA_HOME/Orvana/Voices/<name>/`
// (one profile, "default", to start with). Its folder holds
//   voice.json   the record below
//   acoustic/    a complete acoustic model folder (mdef, feat.params,
//                noisedict, means, variances, mixture_weights,
//                transition_matrices) that takes the place of the
//                language model's own one for the profile's language.
// A new profile is written in a folder beside the old one and swapped in
// with one rename, so that a reader (or a crash, a full disk, a stop half
// way) sees the old profile whole or the new one whole.
//
// A profile whose model the recogniser could not load (a file damaged
// since) is remembered as such in its folder (unreadable.json, the
// reason); recognition then does without it, and status says why, until
// a new profile takes its place or it is forgotten. Its files stay as
// they are.
//
// The record's numbers are integers, so the file reads the same in every
// locale.
#pragma once

#include "speech/aligner.h"
#include "speech/pocketsphinx.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvana::VoiceProfile {

// What a profile was learned from and how it measured.
struct Record {
    static constexpr int currentVersion = 1;
    int version = currentVersion;
    std::string language;            // BCP 47 tag of the model adapted, "en-US"
    std::string method;              // "map", "mllr" or "bias" (VoiceLearner::methods)
    std::int64_t milliseconds = 0;   // speech learned from
    std::int64_t heldOutWords = 0;   // words of the held-out lines it was tested on
    std::int64_t plainErrors = 0;    // word errors of the plain model on them
    std::int64_t voiceErrors = 0;    // word errors with the profile on them
    std::int64_t learned = 0;        // when, seconds since 1970-01-01 UTC
    friend bool operator==(const Record&, const Record&) = default;
};

[[nodiscard]] std::string recordText(const Record& r);
// The record in a file's text; nothing when it is not a whole record of
// this version.
[[nodiscard]] std::optional<Record> parseRecord(std::string_view text);

// A usable profile.
struct Profile {
    std::filesystem::path folder;    // the profile's folder
    std::filesystem::path acoustic;  // its acoustic model folder
    Record record;
    friend bool operator==(const Profile&, const Profile&) = default;
};

// The profile in a folder, or why there is none usable.
struct Found {
    std::optional<Profile> profile;
    // Empty when the folder does not exist; else, without a profile, one
    // sentence saying why it was passed over (damaged, from another version).
    std::string note;
};

// What the user is told, once, when recognition could not use the profile
// and made its words without it.
inline constexpr const char* unusableNote = "Your voice profile could not be read; captions were made without it";

// $XDG_DATA_HOME/Orvana/Voices/default (default ~/.local/share/…); empty
// when there is no home either.
[[nodiscard]] std::filesystem::path standardFolder();

// Reads the profile in `folder`: its record and a complete acoustic folder
// that the recogniser has not found unreadable. Never throws.
[[nodiscard]] Found read(const std::filesystem::path& folder);

// Remembers in the profile's folder that the recogniser could not load its
// model, and why (`why`: the speech library's complaint, or empty): read()
// passes it over from then on, saying so. Only this profile is marked: a
// profile put in its place meanwhile is not. Never throws; a mark that
// cannot be written leaves the profile to be tried again.
void markUnreadable(const Profile& profile, const std::string& why);

// Puts the profile folder `fresh` (complete and written, on the same file
// system, beside `folder`) in the place of `folder`, in one rename; the
// old profile, if any, is removed afterwards. Every file and folder of
// `fresh` is flushed to the disk first, so that no power cut can leave a
// profile in place whose files are empty. Throws
// std::filesystem::filesystem_error when a flush or the swap fails; then
// `folder` is as it was.
void install(const std::filesystem::path& fresh, const std::filesystem::path& folder);

// Removes the profile in `folder`, first taking it out of its place in one
// rename so that no reader sees half of it. False when there was none.
// Throws std::filesystem::filesystem_error when it cannot be removed.
bool forget(const std::filesystem::path& folder);

// The engine's options with the profile's acoustic folder in the place of
// the model's own for the profile's language. When the recogniser cannot
// load it, the profile is marked unreadable (markUnreadable) before
// `options.voiceUnusable` is called.
[[nodiscard]] PocketSphinxEngine::Options engineOptions(const Profile& profile,
                                                        PocketSphinxEngine::Options options = {});

// The options for the profile in the standard folder when it is usable;
// else `options` as they are.
[[nodiscard]] PocketSphinxEngine::Options withStandardProfile(PocketSphinxEngine::Options options = {});

// The aligner's options with the profile's acoustic folder in the place
// of the model's own for the profile's language, marked as engineOptions()
// marks it.
[[nodiscard]] ScriptAligner::Options alignerOptions(const Profile& profile, ScriptAligner::Options options = {});

// The options for the profile in the standard folder when it is usable;
// else `options` as they are.
[[nodiscard]] ScriptAligner::Options withStandardProfile(ScriptAligner::Options options);

// "Your voice: learned from 6 min of speech; on your own held-out lines,
// errors 18 % → 9 %".
[[nodiscard]] std::string summary(const Record& r);

// "6 min" or "40 s": how much speech a profile was learned from.
[[nodiscard]] std::string amountText(std::int64_t milliseconds);

// "18 %": errors per hundred words, rounded.
[[nodiscard]] std::string percentText(std::int64_t errors, std::int64_t words);

}  // namespace orvana::VoiceProfile
