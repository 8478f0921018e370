#include "speech/voice_profile.h"

#include "model/files.h"
#include "model/uuid.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvana::VoiceProfile {

namespace fs = std::filesystem;

namespace {

constexpr const char* recordName = "voice.json";
// Beside the record: the recogniser could not load this profile's model.
// It names the profile by when it was learned, so that a mark written
// just as a new profile was swapped in does not pass the new one over.
constexpr const char* unreadableName = "unreadable.json";

// The last test of `ec` matters: when file_size fails it returns the largest possible value, which
// would pass as non-empty.
bool nonEmptyFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

// Flushes the folder's own entries (names created or renamed in it), not the contents of its
// files. Best effort: a folder that cannot be opened or flushed is passed over silently.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Flushes a file or folder to the disk; throws when it cannot be.
void flush(const fs::path& p, bool folder) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    const int failed = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (failed)
        throw fs::filesystem_error("cannot write the new voice profile to the disk", p,
                                   std::error_code(failed, std::generic_category()));
}

// Flushes every file and folder of a profile, the folder itself included.
// The model files come from SphinxTrain's tools, which leave them in the
// page cache: a power cut after the swap but before the kernel wrote them
// would leave a profile in place whose files are empty or cut short.
void flushTree(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) flush(entry.path(), true);
        else if (entry.is_regular_file()) flush(entry.path(), false);
    }
    flush(folder, true);
}

}  // namespace

std::string recordText(const Record& r) {
    nlohmann::json j{{"version", r.version},           {"language", r.language},
                     {"method", r.method},             {"milliseconds", r.milliseconds},
                     {"heldOutWords", r.heldOutWords}, {"plainErrors", r.plainErrors},
                     {"voiceErrors", r.voiceErrors},   {"learned", r.learned}};
    return j.dump(2) + "\n";
}

std::optional<Record> parseRecord(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // is refused on the next line.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Record r;
    // The target's own type decides the conversion. A number written as 3.0 or "3" is refused, not
    // converted.
    const auto integer = [&](const char* key, auto& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return false;
        out = it->template get<std::remove_reference_t<decltype(out)>>();
        return true;
    };
    const auto string = [&](const char* key, std::string& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    // The version comes first, so the remaining fields are only interpreted in the layout this
    // code knows.
    if (!integer("version", r.version) || r.version != Record::currentVersion) return std::nullopt;
    if (!string("language", r.language) || !string("method", r.method) || !integer("milliseconds", r.milliseconds) ||
        !integer("heldOutWords", r.heldOutWords) || !integer("plainErrors", r.plainErrors) ||
        !integer("voiceErrors", r.voiceErrors) || !integer("learned", r.learned))
        return std::nullopt;
    if (r.language.empty() || (r.method != "map" && r.method != "mllr" && r.method != "bias") || r.milliseconds < 0 || r.heldOutWords < 0 ||
        r.plainErrors < 0 || r.voiceErrors < 0)
        return std::nullopt;
    return r;
}

fs::path standardFolder() {
    if (auto data = files::dataHome()) return *data / "Orvana" / "Voices" / "default";
    return {};
}

Found read(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::exists(folder, ec)) return {};
    const auto passedOver = [&](const std::string& why) {
        return Found{std::nullopt, "The voice profile in " + folder.string() + " " + why +
                                       "; recognition uses the plain model."};
    };
    std::ifstream in(folder / recordName, std::ios::binary);
    if (!in) return passedOver("has no record");
    std::stringstream text;
    text << in.rdbuf();
    const auto record = parseRecord(text.str());
    if (!record) {
        const auto j = nlohmann::json::parse(text.str(), nullptr, false);
        if (j.is_object() && j.contains("version") && j["version"] != Record::currentVersion)
            return passedOver("is from another version of Orvana");
        return passedOver("has a damaged record");
    }
    const fs::path acoustic = folder / "acoustic";
    for (const char* name : {"mdef", "feat.params", "means", "variances", "mixture_weights", "transition_matrices"})
        if (!nonEmptyFile(acoustic / name)) return passedOver(std::string("lacks its ") + name);
    if (std::ifstream mark{folder / unreadableName, std::ios::binary}) {
        std::stringstream markText;
        markText << mark.rdbuf();
        const auto j = nlohmann::json::parse(markText.str(), nullptr, false);
        const auto learned = j.is_object() ? j.find("learned") : j.end();
        if (learned != j.end() && learned->is_number_integer() && learned->get<std::int64_t>() == record->learned) {
            const auto why = j.find("why");
            const std::string reason = why != j.end() && why->is_string() ? why->get<std::string>() : "";
            return passedOver("could not be read" + (reason.empty() ? std::string() : ": " + reason));
        }
    }
    return {Profile{folder, acoustic, *record}, {}};
}

void markUnreadable(const Profile& profile, const std::string& why) {
    try {
        // Only while the profile in the folder is still this one.
        const auto found = read(profile.folder);
        if (!found.profile || found.profile->record.learned != profile.record.learned) return;
        const nlohmann::json j{{"learned", profile.record.learned}, {"why", why}};
        // The complaint names a file, whose name may not be UTF-8.
        files::writeAtomically(profile.folder / unreadableName,
                               j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } catch (const std::exception&) {
        // Not remembered: the profile is tried again next time.
    }
}

void install(const fs::path& fresh, const fs::path& folder) {
    flushTree(fresh);
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::rename(fresh, folder);
    } else if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        throw fs::filesystem_error("cannot put the new voice profile in place", fresh, folder,
                                   std::error_code(errno, std::generic_category()));
    } else {
        // `fresh` now names the old profile.
        fs::remove_all(fresh, ec);
    }
    syncFolder(folder.parent_path());
}

// Renamed before it is deleted, so a deletion that stops halfway never leaves a partial profile
// under `folder`. The random name keeps clear of leftovers from an earlier attempt. Returns false
// when there was nothing to forget.
bool forget(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return false;
    const fs::path gone = folder.parent_path() / (".forgotten-" + Uuid::random().text());
    fs::rename(folder, gone);
    syncFolder(folder.parent_path());
    fs::remove_all(gone);
    return true;
}

namespace {

// `then` after the profile is marked unreadable. Only a model that did not
// load is marked: a failure after it loaded may have been the machine's
// (a worker killed, decoding starved), and the profile is tried again.
std::function<void(const std::string&)> marking(const Profile& profile, std::function<void(const std::string&)> then) {
    return [profile, then = std::move(then)](const std::string& why) {
        if (!why.empty()) markUnreadable(profile, why);
        if (then) then(why);
    };
}

}  // namespace

PocketSphinxEngine::Options engineOptions(const Profile& profile, PocketSphinxEngine::Options options) {
    options.voice = profile.acoustic;
    options.voiceLanguage = profile.record.language;
    options.voiceUnusable = marking(profile, std::move(options.voiceUnusable));
    return options;
}

// The reason a profile was passed over is dropped here; the options then come back unchanged.
PocketSphinxEngine::Options withStandardProfile(PocketSphinxEngine::Options options) {
    const auto found = read(standardFolder());
    return found.profile ? engineOptions(*found.profile, std::move(options)) : options;
}

ScriptAligner::Options alignerOptions(const Profile& profile, ScriptAligner::Options options) {
    options.voice = profile.acoustic;
    options.voiceLanguage = profile.record.language;
    options.voiceUnusable = marking(profile, std::move(options.voiceUnusable));
    return options;
}

ScriptAligner::Options withStandardProfile(ScriptAligner::Options options) {
    const auto found = read(standardFolder());
    return found.profile ? alignerOptions(*found.profile, std::move(options)) : options;
}

std::string summary(const Record& r) {
    return "Your voice: learned from " + amountText(r.milliseconds) +
           " of speech; on your own held-out lines, errors " + percentText(r.plainErrors, r.heldOutWords) + " → " +
           percentText(r.voiceErrors, r.heldOutWords);
}

// Rounds to the nearest unit: 89999 ms gives "1 min" and 90000 ms gives "2 min". The unit is
// chosen before rounding, so 59999 ms reads "60 s".
std::string amountText(std::int64_t milliseconds) {
    if (milliseconds < 60000) return std::to_string((milliseconds + 500) / 1000) + " s";
    return std::to_string((milliseconds + 30000) / 60000) + " min";
}

// Adding half the divisor rounds to nearest: 1 error in 8 words is (100 + 4) / 8 = 13. The result
// can pass 100 %, since inserted words count as errors too. No words gives "0 %" instead of a
// division by zero.
std::string percentText(std::int64_t errors, std::int64_t words) {
    if (words <= 0) return "0 %";
    return std::to_string((errors * 100 + words / 2) / words) + " %";
}

}  // namespace orvana::VoiceProfile
