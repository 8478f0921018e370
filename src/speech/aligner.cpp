#include "speech/aligner.h"

#include "model/error.h"

namespace orvana::ScriptAligner {

namespace {

bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// True when the piece holds no letter or digit (bytes of a multi-byte
// character count as letters: a word in another script is a word).
bool punctuationOnly(std::string_view piece) {
    for (unsigned char c : piece)
        if (c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return false;
    return true;
}

}  // namespace

std::vector<std::string> words(std::string_view script) {
    std::vector<std::string> out;
    std::string pending;  // punctuation before the first word
    for (std::size_t i = 0; i < script.size();) {
        while (i < script.size() && space(static_cast<unsigned char>(script[i]))) ++i;
        const std::size_t from = i;
        while (i < script.size() && !space(static_cast<unsigned char>(script[i]))) ++i;
        if (i == from) break;
        const std::string_view piece = script.substr(from, i - from);
        if (punctuationOnly(piece)) {
            if (out.empty()) pending += piece;
            else out.back() += piece;
        } else {
            out.emplace_back(pending + std::string(piece));
            pending.clear();
        }
    }
    return out;
}

std::vector<Word> align(const std::filesystem::path&, const std::vector<std::string>&, const std::string&,
                        const Progress&, std::stop_token, const Options&, std::optional<Span>) {
    throw CaptionError::speechUnavailable();
}

std::vector<Word> alignVideo(const std::filesystem::path&, const std::vector<std::string>&, const std::string&,
                             const Transcriber::Status&, std::stop_token, const Options&, std::optional<Span>) {
    throw CaptionError::speechUnavailable();
}

}  // namespace orvana::ScriptAligner
