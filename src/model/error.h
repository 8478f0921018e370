// The failures that reach the user, each with one fixed message, and the
// silent outcome of a cancelled job. Other failures are std::runtime_error
// carrying the underlying library's own message.
#pragma once

#include <stdexcept>
#include <string>

namespace orvana {

class CaptionError : public std::exception {
public:
    enum class Kind {
        languageNotSupported,  // payload: the language's display name
        exportFailed,          // payload: a detail text
        copyFailed,            // payload: a detail text
        notAVideo,
        noAudio,
        noSpeech,
        speechNotAllowed,
        speechUnavailable,     // payload: why, when known (see below); not in the message
    };

    static CaptionError languageNotSupported(std::string language) {
        return {Kind::languageNotSupported, std::move(language)};
    }
    static CaptionError exportFailed(std::string detail) { return {Kind::exportFailed, std::move(detail)}; }
    static CaptionError copyFailed(std::string detail) { return {Kind::copyFailed, std::move(detail)}; }
    static CaptionError notAVideo() { return {Kind::notAVideo, {}}; }
    static CaptionError noAudio() { return {Kind::noAudio, {}}; }
    static CaptionError noSpeech() { return {Kind::noSpeech, {}}; }
    static CaptionError speechNotAllowed() { return {Kind::speechNotAllowed, {}}; }
    // `detail` says why when it is known: what the speech library said of
    // a model it could not load (a damaged file, named). The user sees the
    // same message either way; the detail is for whoever decides what to
    // try next (another acoustic model) and for the status of the model.
    static CaptionError speechUnavailable(std::string detail = {}) {
        return {Kind::speechUnavailable, std::move(detail)};
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::string& payload() const { return payload_; }
    // The user-facing message.
    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

    friend bool operator==(const CaptionError& a, const CaptionError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    CaptionError(Kind kind, std::string payload);
    Kind kind_;
    std::string payload_;
    std::string message_;
};

// Thrown when the user (or a newer job of the same kind) cancels a job.
// Callers treat it as a silent end, never as an error to show.
class Cancelled : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "cancelled"; }
};

}  // namespace orvana
