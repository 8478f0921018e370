// A spelling dictionary: Hunspell's word list and affix rules for one
// language, asked whether a word is spelled right and how it might be.
//
// Dictionaries are the pairs `<ll>_<RR>.aff` and `.dic` that Debian's
// hunspell-* packages install, looked for in the user's
// $XDG_DATA_HOME/hunspell first, then /usr/share/hunspell and
// /usr/share/myspell/dicts. A language tag names its dictionary by
// language and region ("en-US" → en_US), or by language alone ("de" → de).
//
// Words go in and come out as UTF-8; a dictionary written in another
// encoding (ISO 8859-1 in older packages) is spoken to in its own, and a
// word that encoding cannot hold is not in it.
//
// Threading: a Dictionary may be used from any thread; its Hunspell handle,
// which is not safe to share, is behind a lock of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::Spelling {

class Dictionary {
public:
    // The dictionary for a BCP 47 tag ("" is US English) from the first of
    // `folders` that has it; null when none has it or it cannot be read.
    // Loading takes a tenth of a second or so: call it off the main thread.
    [[nodiscard]] static std::unique_ptr<Dictionary> open(std::string_view tag,
                                                          const std::vector<std::filesystem::path>& folders);
    // The same over standardFolders().
    [[nodiscard]] static std::unique_ptr<Dictionary> open(std::string_view tag);
    // Where dictionaries are looked for, the user's first.
    [[nodiscard]] static std::vector<std::filesystem::path> standardFolders();
    // Whether open() would find files for the tag (it looks at names and
    // sizes only, so it is quick enough for the main thread).
    [[nodiscard]] static bool installed(std::string_view tag, const std::vector<std::filesystem::path>& folders);

    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // True when the dictionary knows the word as written (its case rules
    // apply: "Paris" is known, "paris" is not; "hello" may be written
    // "Hello" or "HELLO"). An empty word is known.
    [[nodiscard]] bool known(std::string_view word) const;
    // Up to `most` spellings the dictionary would offer instead, best first.
    [[nodiscard]] std::vector<std::string> suggestions(std::string_view word, std::size_t most = 5) const;
    // The .aff file read.
    [[nodiscard]] const std::filesystem::path& affixFile() const;

private:
    struct Impl;
    explicit Dictionary(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The language of a tag as a note about its dictionary names it, in
// English and short: "en-US" gives "English (US)"; the tag itself when ICU
// has no name for it.
[[nodiscard]] std::string languageName(std::string_view tag);

}  // namespace orvana::Spelling
