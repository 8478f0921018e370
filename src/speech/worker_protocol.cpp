#include "speech/worker_protocol.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orvana::SpeechWorker {

namespace {

constexpr std::size_t longest = 1000;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::string format(const char* pattern, auto... values) {
    char buf[longest + 1];
    const int n = std::snprintf(buf, sizeof buf, pattern, values...);
    if (n < 0) return {};
    return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), longest));
}

}  // namespace

std::string line(const Event& event) {
    return std::visit(
        Overloaded{
            [](const Sound& e) { return format("S %zu %zu %.6f", e.samples, e.utterances, e.seconds); },
            [](const Unreadable& e) { return format("E %.900s", e.message.c_str()); },
            [](const Decoded& e) { return format("P %zu", e.samples); },
            [](const Token& e) { return format("W %u %.4f %.4f %s", e.utterance, e.start, e.end, e.text.c_str()); },
            [](const Finished& e) { return format("U %u", e.utterance); },
        },
        event);
}

std::optional<Event> parse(std::string_view text) {
    if (text.size() < 3) return std::nullopt;
    const std::string rest(text.substr(2));
    switch (text[0]) {
    case 'S': {
        Sound e;
        if (std::sscanf(rest.c_str(), "%zu %zu %lf", &e.samples, &e.utterances, &e.seconds) != 3) return std::nullopt;
        return e;
    }
    case 'E':
        return Unreadable{rest};
    case 'P':
        return Decoded{std::strtoull(rest.c_str(), nullptr, 10)};
    case 'W': {
        Token e;
        int used = 0;
        if (std::sscanf(rest.c_str(), "%u %lf %lf %n", &e.utterance, &e.start, &e.end, &used) < 3) return std::nullopt;
        e.text = rest.substr(static_cast<std::size_t>(used));
        return e;
    }
    case 'U':
        return Finished{static_cast<std::uint32_t>(std::strtoul(rest.c_str(), nullptr, 10))};
    default:
        return std::nullopt;
    }
}

void Reporter::send(const Event& event) {
    std::string text = line(event);
    text += '\n';
    const char* p = text.data();
    std::size_t n = text.size();
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ::_exit(1);  // the reader is gone
        p += w, n -= static_cast<std::size_t>(w);
    }
}

}  // namespace orvana::SpeechWorker
