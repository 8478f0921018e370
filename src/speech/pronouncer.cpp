#include "speech/pronouncer.h"

#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace orvana::SpeechWorker {

namespace {

bool readAll(int fd, std::string& to) {
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        to.append(buf, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, left -= static_cast<std::size_t>(n);
    }
    return true;
}

// espeak-ng's IPA for a word, its phones separated by '_' and its pieces
// (a word may come back in several) by spaces.
std::string phonesOf(const std::string& word) {
    constexpr int mode = espeakPHONEMES_IPA | ('_' << 8);
    std::string out;
    const void* text = word.c_str();
    for (int pieces = 0; text && pieces < 100; ++pieces) {
        const char* phones = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, mode);
        if (!phones || !*phones) continue;
        if (!out.empty()) out += ' ';
        out += phones;
    }
    // Nothing the reader could take for the end of a field or a line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

}  // namespace

int pronounce(const std::string& voice, int commands, int results) {
    std::string words;
    if (!readAll(commands, words)) return 1;
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0) return 2;
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK &&
        espeak_SetVoiceByName(voice.substr(0, voice.find('-')).c_str()) != EE_OK)
        return 3;
    // What is guessed goes out as it comes, at least every tenth of a
    // second, so that a long list never looks like a worker gone quiet.
    std::string out;
    auto sent = std::chrono::steady_clock::now();
    for (std::size_t from = 0; from < words.size();) {
        std::size_t end = words.find('\n', from);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(from, end - from);
        from = end + 1;
        if (word.empty()) continue;
        if (const std::string phones = phonesOf(word); !phones.empty()) out += word + '\t' + phones + '\n';
        const auto now = std::chrono::steady_clock::now();
        if (out.size() >= 4096 || (!out.empty() && now - sent >= std::chrono::milliseconds(100))) {
            if (!writeAll(results, out)) return 1;
            out.clear();
            sent = now;
        }
    }
    espeak_Terminate();
    return writeAll(results, out) ? 0 : 1;
}

}  // namespace orvana::SpeechWorker
