// The words and names a user wants recognition to know: people, brands,
// places, jargon ("Dashwood", "Kubernetes cluster", "iPhone"), one entry a
// line, each spelled and capitalised exactly as the user typed it.
//
// A list is read forgivingly where a person types it (the settings sheet:
// blank lines, stray spaces and repeats are dropped) and strictly where a
// file is given (the command line: a file that is not a text list is
// refused with the line that shows it).
#pragma once

#include "model/capitals.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::Vocabulary {

// The most entries a list may hold, and the longest entry in bytes.
constexpr std::size_t maxEntries = 1000;
constexpr std::size_t maxEntryBytes = 100;

// Why a list was refused: the text for the user, and the line (from 1)
// it is about, 0 when it is about the whole list.
struct Refused : std::runtime_error {
    Refused(const std::string& what, std::size_t line) : std::runtime_error(what), line(line) {}
    std::size_t line;
};

// The entries of a list's text: each line with its white space folded to
// single spaces and trimmed; empty lines and lines starting with '#' are
// skipped, and so is an entry met before (in any case). Throws Refused for
// text that is not UTF-8 or holds control characters (a binary file), an
// entry longer than maxEntryBytes, more than maxEntries entries, and text
// with no entry at all. Pure.
[[nodiscard]] std::vector<std::string> parse(std::string_view text);

// The same, forgiving: lines that would be refused are left out, and the
// list stops at maxEntries. For what a person typed in the window. Pure.
[[nodiscard]] std::vector<std::string> parseLenient(std::string_view text);

// parse() of a file, refused with the file's name and the line: "words.txt:
// line 3: …". Only a regular file of at most a megabyte is read.
[[nodiscard]] std::vector<std::string> read(const std::filesystem::path& file);

// The entries as the user spells them, keyed by lower case, for the
// entries that have a capital ("dashwood" → "Dashwood", "iphone" →
// "iPhone"). An entry of several words stays one key ("new york" → "New
// York"), which Capitals::apply spells only where all its words are heard
// in a row: its words alone are often ordinary words ("new", "may",
// "watch"). A later entry wins. Pure.
[[nodiscard]] Capitals::Spellings spellings(const std::vector<std::string>& entries);

// The entries joined into one list of several lists, each entry once,
// in order. Pure.
[[nodiscard]] std::vector<std::string> merged(const std::vector<std::string>& first,
                                              const std::vector<std::string>& second);

}  // namespace orvana::Vocabulary
