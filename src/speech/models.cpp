/*
 * Turns folders on disk into SpeechModel records. findModels goes through the subfolders of each
 * root in name order and hands them to readModelFolder, which gives a model only when the folder's
 * name is a language tag and all three parts are found. Trouble reading a file or folder counts as
 * its absence, so one unreadable folder does not end the search.
 */
#include "speech/models.h"

#include "speech/dictionary_cache.h"

#include "model/files.h"
#include "model/text.h"
#include "speech/locale.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace orvana {

namespace fs = std::filesystem;

fs::path standardCacheFolder() { return files::programCache() / "SpeechModels"; }

// Only a refused folder becomes an empty key; any other exception goes on to the caller.
fs::path trimmedDictionaryKey(const SpeechModel& model, const fs::path& cache) {
    if (cache.empty()) return {};
    try {
        (void)files::privateFolder(cache);
    } catch (const files::FolderRefused&) {
        return {};
    }
    return SpeechDictionaryCache::key(model, cache);
}

std::vector<fs::path> standardModelRoots() {
    std::vector<fs::path> roots;
    if (auto data = files::dataHome()) roots.push_back(*data / "Orvana" / "SpeechModels");
    roots.emplace_back("/usr/share/pocketsphinx/model");
    return roots;
}

namespace {

bool nonEmptyFile(const fs::path& p) {
    std::error_code ec;
    // file_size gives the largest possible number when it fails, which would pass as "more than
    // 0"; ec must therefore be looked at after it.
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0 && !ec;
}

bool isAcousticModel(const fs::path& dir) {
    for (const char* name : {"mdef", "means", "variances", "transition_matrices"})
        if (!nonEmptyFile(dir / name)) return false;
    return nonEmptyFile(dir / "mixture_weights") || nonEmptyFile(dir / "sendump");
}

bool endsWith(const std::string& s, std::string_view suffix) {
    // The name must be longer than the suffix, so a file called just ".dict" is no dictionary.
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Entries of a folder in name order; none when it cannot be read.
std::vector<fs::directory_entry> entries(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(*it);
    // A directory is read in no fixed order. Sorting makes "the first match" in readModelFolder
    // and findModels the same on every run.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

}  // namespace

std::optional<SpeechModel> readModelFolder(const fs::path& folder) {
    auto tag = SpeechLocale::canonicalTag(folder.filename().string());
    if (!tag) return std::nullopt;
    SpeechModel m{.tag = *tag, .acoustic = {}, .languageModel = {}, .dictionary = {}};
    const auto list = entries(folder);
    // Debian's layout names the acoustic folder like the model folder.
    if (isAcousticModel(folder / folder.filename())) m.acoustic = folder / folder.filename();
    for (const auto& e : list) {
        std::error_code ec;
        const std::string name = text::lowercaseAscii(e.path().filename().string());
        // Without a folder named like the model's, the first complete acoustic folder in name
        // order is taken.
        if (m.acoustic.empty() && e.is_directory(ec) && isAcousticModel(e.path())) m.acoustic = e.path();
        if (!nonEmptyFile(e.path())) continue;
        const bool lm = endsWith(name, ".lm.bin") || endsWith(name, ".lm") || endsWith(name, ".arpa") ||
                        endsWith(name, ".dmp");
        // The first file wins here too; "en-us-phone.lm.bin" has a fitting ending but is left out
        // for its "phone".
        if (lm && m.languageModel.empty() && name.find("phone") == std::string::npos) m.languageModel = e.path();
        if ((endsWith(name, ".dict") || endsWith(name, ".dic")) && m.dictionary.empty()) m.dictionary = e.path();
    }
    if (m.acoustic.empty() || m.languageModel.empty() || m.dictionary.empty()) return std::nullopt;
    return m;
}

std::vector<SpeechModel> findModels(const std::vector<fs::path>& roots) {
    std::vector<SpeechModel> models;
    std::set<std::string> seen;
    for (const auto& root : roots)
        for (const auto& e : entries(root)) {
            std::error_code ec;
            if (!e.is_directory(ec)) continue;
            // The tag is claimed only by a complete model, so a half-installed "en-US" in the
            // first root does not hide a whole one in the second. Folders "en-us" and "en_US"
            // count as the same tag.
            if (auto m = readModelFolder(e.path()); m && seen.insert(m->tag).second) models.push_back(std::move(*m));
        }
    return models;
}

}  // namespace orvana
