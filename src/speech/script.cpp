// Reading a script: its words as written, and the text of a script file.
#include "speech/aligner.h"

#include "model/files.h"
#include "model/text.h"

#include <cerrno>
#include <cstdint>
#include <fstream>

namespace orvana::ScriptAligner {

std::vector<std::string> words(std::string_view script) {
    std::vector<std::string> out;
    std::string pending;  // punctuation before the first word
    for (auto& piece : text::splitWhiteSpace(script)) {
        bool punctuation = true;
        text::forEachScalar(piece, [&](char32_t c) { punctuation = punctuation && text::isPunctuationOrSymbol(c); });
        if (!punctuation) {
            out.push_back(pending + piece);
            pending.clear();
        } else if (out.empty()) {
            pending += piece;
        } else {
            out.back() += piece;
        }
    }
    return out;
}

namespace {

// True when the bytes are well-formed UTF-8 without NUL.
bool textual(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || (c >= 0xF0 && n != 4) || i + n > s.size()) return false;
        std::uint32_t v = c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            v = (v << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

}  // namespace

std::string readScript(const std::filesystem::path& file, std::size_t limit) {
    using Reason = ScriptFileError::Reason;
    auto refuse = [&](Reason reason, const std::string& why) { throw ScriptFileError(reason, file.string() + ": " + why); };
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) refuse(Reason::unreadable, "is a folder, not a text file");
    std::ifstream in(file, std::ios::binary);
    if (!in) refuse(Reason::unreadable, files::systemMessage(errno));
    // One byte past the limit tells a file that is too long, whatever its
    // kind (a pipe or a device has no size).
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) refuse(Reason::unreadable, "cannot be read");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
        const auto size = limit >= (1u << 20) ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
        refuse(Reason::tooLong, "longer than a script can be (" + size + ")");
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (!textual(bytes)) refuse(Reason::notText, "not a text file (UTF-8)");
    return bytes;
}

}  // namespace orvana::ScriptAligner
