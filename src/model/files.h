// Writing files so that a crash or a full disk at any moment leaves either
// the old file or the complete new one, never a truncated mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvana::files {

// Writes bytes to a temporary file in the destination's folder, flushes it
// to disk, renames it over `to`, and flushes the folder. Throws
// std::filesystem::filesystem_error with the system's message on failure;
// the temporary file is removed then.
void writeAtomically(const std::filesystem::path& to, std::string_view bytes);

// Copies the file at `from` to `to` the same way (temporary file, flush,
// rename). Throws std::filesystem::filesystem_error on failure.
void copyAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// The user's folder for data or cache files by the XDG base directory rules:
// $XDG_DATA_HOME or ~/.local/share, $XDG_CACHE_HOME or ~/.cache. A relative
// path in either variable is ignored; nothing when neither gives a folder.
[[nodiscard]] std::optional<std::filesystem::path> dataHome();
[[nodiscard]] std::optional<std::filesystem::path> cacheHome();

// The system's message for an errno value.
[[nodiscard]] std::string systemMessage(int error);

}  // namespace orvana::files
