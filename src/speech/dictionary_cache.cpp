/*
 * Keeps a smaller pronunciation dictionary beside the model's own, so that later loads read fewer
 * lines. The key is a path made from a hash of the model files' paths, sizes and change times;
 * find and write add suffixes to it, and no file has the bare key as its name. What write leaves
 * under a key, find accepts only while its size matches its name.
 */
#include "speech/dictionary_cache.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace orvana::SpeechDictionaryCache {

namespace fs = std::filesystem;

fs::path key(const SpeechModel& model, const fs::path& cache) {
    if (cache.empty()) return {};
    std::string key;
    for (const auto& file : {model.dictionary, model.languageModel}) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        const auto time = fs::last_write_time(file, ec);
        if (ec) return {};
        key += fs::absolute(file, ec).string() + "|" + std::to_string(size) + "|" +
               std::to_string(time.time_since_epoch().count()) + "|";
    }
    // Padding keeps short hashes at 16 digits: 0x2a becomes 000000000000002a.
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(key));
    return cache / name;
}

fs::path find(const fs::path& key) {
    if (key.empty()) return {};
    const std::string base = key.filename().string();
    const std::string prefix = base + "-";
    // Listed first: entries are removed on the way.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(key.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        if (name.starts_with(base + ".") && name.ends_with(".partial")) fs::remove(file, ec);
        if (!name.starts_with(prefix) || !name.ends_with(".dict")) continue;
        // The 5 is the length of ".dict". With a 17-character prefix, a 29-character name leaves 7
        // characters of size, such as 1048576.
        const std::string_view size = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 5);
        std::uintmax_t bytes = 0;
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
        if (!size.empty() && error == std::errc{} && end == size.data() + size.size() &&
            fs::file_size(file, ec) == bytes && !ec)
            return file;
        fs::remove(file, ec);
    }
    return {};
}

void write(const fs::path& key, const fs::path& dictionary, const std::set<std::string>& words) {
    std::FILE* in = std::fopen(dictionary.c_str(), "r");
    if (!in) return;
    std::error_code ec;
    const fs::path partial = key.string() + "." + std::to_string(::getpid()) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    bool ok = out != nullptr;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (ok && ::getline(&line, &capacity, in) > 0) {
        std::string_view l(line);
        // The word ends at the first blank or tab, or with the line when there is neither.
        std::string_view word = l.substr(0, l.find_first_of(" \t"));
        // Alternative pronunciations are listed as "word(2)".
        if (const auto open = word.find('('); open != std::string_view::npos && word.back() == ')')
            word = word.substr(0, open);
        // The line is copied as it stands, so "read(2)" keeps its number when "read" is wanted.
        if (words.contains(std::string(word))) ok = std::fputs(line, out) >= 0;
    }
    std::free(line);
    std::fclose(in);
    long size = -1;
    if (out) {
        // The contents reach the disk before the rename, so the final name never promises bytes
        // still unwritten. A copy without a single line counts as a failure.
        ok = ok && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && (size = std::ftell(out)) > 0;
        // fclose comes first so that the file is closed even after an earlier failure.
        ok = std::fclose(out) == 0 && ok;
    }
    const fs::path to = key.string() + "-" + std::to_string(size) + ".dict";
    if (!ok || std::rename(partial.c_str(), to.c_str()) != 0) ::unlink(partial.c_str());
}

}  // namespace orvana::SpeechDictionaryCache
