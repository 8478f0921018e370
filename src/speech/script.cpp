// Reading a script: its words as written, and the text of a script file.
#include "speech/aligner.h"

#include "model/files.h"
#include "model/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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
    // Opened without waiting, so that a pipe or a device named as a script
    // is refused instead of blocking until something writes to it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) refuse(Reason::unreadable, files::systemMessage(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) refuse(Reason::unreadable, files::systemMessage(errno));
    if (S_ISDIR(st.st_mode)) refuse(Reason::unreadable, "is a folder, not a text file");
    if (!S_ISREG(st.st_mode)) refuse(Reason::unreadable, "is not a file that holds text");
    // One byte past the limit tells a file that is too long.
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refuse(Reason::unreadable, "cannot be read: " + files::systemMessage(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.size() > limit) {
        const auto size = limit >= (1u << 20) ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
        refuse(Reason::tooLong, "longer than a script can be (" + size + ")");
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (!textual(bytes)) refuse(Reason::notText, "not a text file (UTF-8)");
    return bytes;
}

}  // namespace orvana::ScriptAligner
