/*
 * Turns a user's word list into clean entries and spellings. Strict and forgiving reading share
 * entries(), which takes the text line by line and hands each problem to a callback: parse()
 * passes one that throws, parseLenient() one that returns false to drop the line. read() checks
 * and loads a file, then goes through parse(). Repeats are recognised by lower-cased text, while
 * the entry kept has the user's own capitals.
 */
#include "model/vocabulary.h"

#include "model/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace orvana::Vocabulary {

namespace fs = std::filesystem;

namespace {

using text::lowercased;

// Why a line cannot be an entry, or nothing when it can.
std::optional<std::string> fault(std::string_view line) {
    for (int32_t i = 0; i < static_cast<int32_t>(line.size());) {
        UChar32 c = 0;
        U8_NEXT(line.data(), i, static_cast<int32_t>(line.size()), c);
        if (c < 0) return "it is not UTF-8 text";
        // A carriage return is let through so that files with CRLF line ends pass; folded() then
        // drops it as white space.
        if (u_iscntrl(c) && c != '\t' && c != '\r') return "it holds control characters (is this a text file?)";
    }
    return std::nullopt;
}

// The space goes in front of each word but the first, so none is left at the ends, and a line of
// white space alone gives an empty text.
std::string folded(std::string_view line) {
    std::string out;
    for (const auto& word : text::splitWhiteSpace(line)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

template <class Refuse>
std::vector<std::string> entries(std::string_view text, Refuse&& refuse) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::size_t number = 0;
    std::size_t from = 0;
    // Text after the last line break counts as a line too, even when empty; from then becomes size
    // + 1, which ends the loop.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++number;
        if (const auto why = fault(line)) {
            if (!refuse("line " + std::to_string(number) + ": " + *why, number)) continue;
        }
        const std::string entry = folded(line);
        if (entry.empty() || entry.front() == '#') continue;
        if (entry.size() > maxEntryBytes) {
            if (!refuse("line " + std::to_string(number) + ": \"" + text::firstCharacters(entry, 30) +
                            "…\" is longer than " + std::to_string(maxEntryBytes) + " bytes",
                        number))
                continue;
        }
        // Repeats are dropped before the limit is checked, so a repeat after the last allowed
        // entry is not refused.
        if (!seen.insert(lowercased(entry)).second) continue;
        // Unlike the problems above, this one ends the loop when refuse returns false, since no
        // later line could be added either.
        if (out.size() == maxEntries) {
            if (!refuse("line " + std::to_string(number) + ": a list holds at most " + std::to_string(maxEntries) +
                            " entries",
                        number))
                break;
        }
        out.push_back(entry);
    }
    return out;
}

}  // namespace

std::vector<std::string> parse(std::string_view text) {
    auto out = entries(text, [](const std::string& why, std::size_t line) -> bool { throw Refused(why, line); });
    if (out.empty()) throw Refused("the list has no words", 0);
    return out;
}

std::vector<std::string> parseLenient(std::string_view text) {
    return entries(text, [](const std::string&, std::size_t) { return false; });
}

std::vector<std::string> read(const fs::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw Refused(name + ": not a file that can be read", 0);
    constexpr std::uintmax_t limit = 1 << 20;
    if (fs::file_size(file, ec) > limit) throw Refused(name + ": larger than a megabyte; a list holds at most " +
                                                           std::to_string(maxEntries) + " entries",
                                                       0);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a file that did not open. An empty file sets the fail bit on the string stream, not
    // on in, so it goes on to parse(), which refuses it for having no words.
    if (!in) throw Refused(name + ": cannot be read", 0);
    try {
        return parse(text.str());
    } catch (const Refused& e) {
        // Thrown anew to put the file name in front; the line number is passed on unchanged.
        throw Refused(name + ": " + e.what(), e.line);
    }
}

Capitals::Spellings spellings(const std::vector<std::string>& list) {
    // An entry's words stay together: "Theresa May" says how to write the
    // name, not that "may" is always "May". Entries are folded to single
    // spaces, so the key is the sequence Capitals::apply looks for.
    Capitals::Spellings out;
    for (const auto& entry : list) {
        const std::string spelled = folded(entry);
        std::string lower = lowercased(spelled);
        // An entry that is all lower case already, such as "kubernetes", gets no key, as there is
        // no capital to restore.
        if (!lower.empty() && lower != spelled) out[std::move(lower)] = spelled;
    }
    return out;
}

// The first spelling met wins, unlike in spellings(): "iPhone" merged with "IPHONE" and "Anna"
// gives "iPhone", "Anna". The result is not held to maxEntries.
std::vector<std::string> merged(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto* list : {&first, &second})
        for (const auto& entry : *list)
            if (seen.insert(lowercased(entry)).second) out.push_back(entry);
    return out;
}

}  // namespace orvana::Vocabulary
