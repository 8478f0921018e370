/*
 * Checks the spelling of words and suggests replacements using Hunspell dictionaries found on
 * disk, and names languages in English. A language tag becomes file stems, the first folder
 * holding a usable pair of files for a stem supplies the dictionary, and opening it also sets up
 * an ICU converter when the dictionary is not in UTF-8. Callers pass and receive UTF-8: words are
 * encoded on the way to Hunspell and its suggestions decoded on the way back. One lock shared by
 * the process covers making and ending Hunspell objects, while each dictionary has its own lock
 * for lookups, so different dictionaries can be used at the same time.
 */
#include "speech/spelling.h"

#include "model/files.h"

#include <hunspell.hxx>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace orvana::Spelling {

namespace fs = std::filesystem;

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// Case and hyphens are ignored, so "UTF-8" and "utf8" both match. An empty name also counts as
// UTF-8, which leaves the dictionary without a converter.
bool isUtf8(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::erase(name, '-');
    return name.empty() || name == "utf8";
}

// The file stems a tag's dictionary may have: language and region, then
// language alone.
std::vector<std::string> stems(std::string_view tag) {
    // "en-US" gives "en_US" then "en", while plain "en" gives only "en" and so never finds a
    // regional file. An empty tag means "en-US"; a tag with no language gives no stems.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag.empty() ? "en-US" : std::string(tag), status);
    if (U_FAILURE(status) || !*locale.getLanguage()) return {};
    const std::string language = locale.getLanguage();
    std::vector<std::string> out;
    if (*locale.getCountry()) out.push_back(language + "_" + locale.getCountry());
    out.push_back(language);
    return out;
}

bool readable(const fs::path& file) {
    std::error_code ec;
    // The error code is tested last because file_size reports failure as a huge number, which
    // would pass the size test.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

// Hunspell counts the dictionaries that use its one table of UTF-8 letters
// without a lock: two made or ended at once on two threads can lose count,
// leaving the table behind or freeing it under another's feet. Every
// Hunspell here is made and ended under this lock.
std::mutex& lifetimes() {
    static std::mutex m;
    return m;
}

struct HunspellEnd {
    void operator()(Hunspell* h) const {
        const std::lock_guard guard(lifetimes());
        delete h;
    }
};

}  // namespace

struct Dictionary::Impl {
    fs::path affix;
    std::mutex lock;  // guards hunspell and converter, neither of which may be shared
    std::unique_ptr<Hunspell, HunspellEnd> hunspell;
    Converter converter;  // none for a UTF-8 dictionary

    // The word in the dictionary's encoding; none when it cannot be written in it.
    std::optional<std::string> encode(std::string_view word) {
        // U+2019 takes three bytes in UTF-8, hence the 3. The replacement holds no such character,
        // so the loop ends.
        std::string text(word);
        // Word lists write the apostrophe as ASCII; a typed one is often U+2019.
        for (std::size_t at; (at = text.find("\u2019")) != std::string::npos;) text.replace(at, 3, "'");
        if (!converter) return text;
        const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
        UErrorCode status = U_ZERO_ERROR;
        // Four bytes for each UTF-16 unit and four spare: a word of 5 units gets 24 bytes, cut to
        // the length written afterwards.
        std::string out(static_cast<std::size_t>(u.length()) * 4 + 4, '\0');
        const int32_t n = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), u.getBuffer(),
                                          u.length(), &status);
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    std::string decode(const std::string& bytes) {
        if (!converter) return bytes;
        UErrorCode status = U_ZERO_ERROR;
        std::vector<UChar> buffer(bytes.size() + 4);
        const int32_t n = ucnv_toUChars(converter.get(), buffer.data(), static_cast<int32_t>(buffer.size()),
                                        bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        // A suggestion that cannot be decoded comes back empty, and suggestions() drops it.
        if (U_FAILURE(status)) return {};
        std::string out;
        icu::UnicodeString(buffer.data(), n).toUTF8String(out);
        return out;
    }
};

Dictionary::Dictionary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, because unique_ptr must see the whole type to delete it.
Dictionary::~Dictionary() = default;

std::vector<fs::path> Dictionary::standardFolders() {
    std::vector<fs::path> out;
    // The user's own folder comes first, so its dictionary wins over a system one with the same
    // stem.
    if (auto data = files::dataHome()) out.push_back(*data / "hunspell");
    out.emplace_back("/usr/share/hunspell");
    out.emplace_back("/usr/share/myspell/dicts");
    return out;
}

namespace {

// The .aff and .dic files open() reads for the tag, if any.
std::optional<std::pair<fs::path, fs::path>> findFiles(std::string_view tag, const std::vector<fs::path>& folders) {
    // Stems are the outer loop, so "en_US" in the last folder beats "en" in the first. Both files
    // must be in the same folder.
    for (const std::string& stem : stems(tag))
        for (const fs::path& folder : folders) {
            fs::path aff = folder / (stem + ".aff");
            fs::path dic = folder / (stem + ".dic");
            if (readable(aff) && readable(dic)) return std::pair{std::move(aff), std::move(dic)};
        }
    return std::nullopt;
}

}  // namespace

// Looks only for the files; open() can still return null if ICU has no converter for their
// encoding.
bool Dictionary::installed(std::string_view tag, const std::vector<fs::path>& folders) {
    return findFiles(tag, folders).has_value();
}

std::unique_ptr<Dictionary> Dictionary::open(std::string_view tag) { return open(tag, standardFolders()); }

std::unique_ptr<Dictionary> Dictionary::open(std::string_view tag, const std::vector<fs::path>& folders) {
    const auto files = findFiles(tag, folders);
    if (!files) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->affix = files->first;
    {
        // The lock must be released before the early returns below: they destroy impl, whose
        // HunspellEnd takes the same non-recursive mutex.
        const std::lock_guard guard(lifetimes());
        impl->hunspell.reset(new Hunspell(files->first.c_str(), files->second.c_str()));
    }
    const char* encoding = impl->hunspell->get_dic_encoding();
    if (!isUtf8(encoding ? encoding : "")) {
        UErrorCode status = U_ZERO_ERROR;
        impl->converter.reset(ucnv_open(encoding, &status));
        if (U_FAILURE(status) || !impl->converter) return nullptr;  // an encoding ICU cannot write
        // By default ICU puts a substitute for a character it cannot convert, so a different word
        // would be looked up. Stopping makes encode() and decode() see a failure instead.
        ucnv_setFromUCallBack(impl->converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(impl->converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) return nullptr;
    }
    return std::unique_ptr<Dictionary>(new Dictionary(std::move(impl)));
}

// An empty word counts as known, and one the dictionary's encoding cannot hold as unknown. The
// lock is taken before encode() because the converter is shared too.
bool Dictionary::known(std::string_view word) const {
    if (word.empty()) return true;
    std::lock_guard guard(impl_->lock);
    const auto encoded = impl_->encode(word);
    return encoded && impl_->hunspell->spell(*encoded);
}

std::vector<std::string> Dictionary::suggestions(std::string_view word, std::size_t most) const {
    std::lock_guard guard(impl_->lock);
    const auto encoded = impl_->encode(word);
    if (!encoded || encoded->empty()) return {};
    std::vector<std::string> out;
    for (const std::string& s : impl_->hunspell->suggest(*encoded)) {
        // Tested before adding, so a `most` of 0 gives an empty list. Hunspell's order is kept,
        // and repeats neither appear twice nor use up a place.
        if (out.size() >= most) break;
        std::string text = impl_->decode(s);
        if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
    }
    return out;
}

const fs::path& Dictionary::affixFile() const { return impl_->affix; }

std::string languageName(std::string_view tag) {
    const std::string text(tag.empty() ? "en-US" : tag);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(text, status);
    if (U_FAILURE(status) || !*locale.getLanguage()) return text;
    UDisplayContext contexts[] = {UDISPCTX_LENGTH_SHORT, UDISPCTX_STANDARD_NAMES};
    std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(icu::Locale::getEnglish(), contexts, 2));
    if (!names) return text;
    icu::UnicodeString name;
    names->localeDisplayName(locale, name);
    std::string out;
    name.toUTF8String(out);
    // ICU hands back the bare language code when it has no name for it; the full tag, with any
    // region, tells the reader more.
    return out.empty() || out == locale.getLanguage() ? text : out;
}

}  // namespace orvana::Spelling
