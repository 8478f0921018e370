/*
 * Turns events, worker arguments, plans and sample spans into text and back, so two processes can
 * talk through arguments, files and a pipe. Numbers are written by put and read by number, and
 * field cuts text at spaces, so both directions share one notation. The parsers are strict: one
 * bad or surplus piece makes the whole result nothing, never a half-filled value. Reporter::send
 * joins line to the pipe, and parse undoes line on the other end. A change to the order of fields
 * in a writer needs the same change in its parser.
 */
#include "speech/worker_protocol.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <system_error>

namespace orvana::SpeechWorker {

namespace {

// The newline that send adds comes on top, so at most 1001 bytes go out per event, well under
// Linux's PIPE_BUF of 4096.
constexpr std::size_t longest = 1000;
// With the two bytes of letter and space a message line ends at 902 bytes, so the general cut in
// line never touches it.
constexpr std::size_t longestMessage = 900;

// Gathers the call operators of several lambdas in one object, from which std::visit picks by the
// event's type. No lambda in line is generic, so a type added to Event without its own lambda does
// not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// std::to_chars and std::from_chars never consult the locale, unlike
// printf and scanf, which write and read a decimal comma in many.

void put(std::string& out, std::integral auto value) {
    // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the result needs no
    // check.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// Fixed notation with `decimals` places; the times need no more than the
// decoder's 10 ms frames give.
void put(std::string& out, double value, int decimals) {
    // Fixed notation can need over 300 digits for a huge double. Then to_chars fails and nothing
    // is appended, which leaves an empty field that number refuses on the other side.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, r.ec == std::errc{} ? r.ptr : buf);
}

// The shortest text that reads back as the same double.
void put(std::string& out, double value) {
    char buf[64];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// A whole field as a number; nothing when any of it is not.
template <class T>
std::optional<T> number(std::string_view field) {
    // from_chars stops at the first character that does not fit, so "12x" reads as 12 with r.ptr
    // short of the end and is refused. A number too large for T sets r.ec.
    T value{};
    const char* end = field.data() + field.size();
    const auto r = std::from_chars(field.data(), end, value);
    if (field.empty() || r.ec != std::errc{} || r.ptr != end) return std::nullopt;
    return value;
}

// Splits off the text up to the next space.
std::string_view field(std::string_view& rest) {
    // From "12 5 a" this returns "12" and leaves "5 a". Without a space the whole rest is the
    // field and nothing is left; once nothing is left, further calls return empty fields, which
    // number refuses. That is how the parsers notice missing fields.
    const auto space = rest.find(' ');
    const std::string_view f = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return f;
}

// Each field call consumes part of rest, so the calls stand in statements of their own, in the
// order the line has them.
std::optional<Event> parseSound(std::string_view rest) {
    const auto samples = number<std::size_t>(field(rest));
    const auto utterances = number<std::size_t>(field(rest));
    const auto seconds = number<double>(field(rest));
    if (!samples || !utterances || !seconds || !rest.empty()) return std::nullopt;
    return Sound{*samples, *utterances, *seconds};
}

// Takes a token with four fields or with twelve. Anything between fails, because a missing cue is
// an empty field and number gives nothing for it.
std::optional<Event> parseToken(std::string_view rest) {
    const auto utterance = number<std::uint32_t>(field(rest));
    const auto start = number<double>(field(rest));
    const auto end = number<double>(field(rest));
    const std::string_view text = field(rest);
    if (!utterance || !start || !end || text.empty()) return std::nullopt;
    Token token{*utterance, *start, *end, std::string(text), std::nullopt};
    // "W 3 1.2500 1.7300 hello" ends here and gives a token without cues.
    if (rest.empty()) return token;
    const auto posterior = number<double>(field(rest));
    const auto overlap = number<double>(field(rest));
    const auto lighter = number<int>(field(rest));
    const auto heavier = number<int>(field(rest));
    const auto backoff = number<int>(field(rest));
    const auto phones = number<int>(field(rest));
    const auto spread = number<double>(field(rest));
    const auto kept = number<double>(field(rest));
    // The two flags are read as int, so the range is checked here: a 2 is refused instead of
    // passing for true or false.
    if (!posterior || !overlap || !lighter || !heavier || *lighter < 0 || *lighter > 1 || *heavier < 0 ||
        *heavier > 1 || !backoff || !phones || !spread || !kept || !rest.empty())
        return std::nullopt;
    token.cues = Cues{*posterior, *overlap, *lighter == 1, *heavier == 1, *backoff, *phones, *spread, *kept};
    return token;
}

// An empty stretch, begin equal to end, is accepted; only a reversed one is refused.
std::optional<Event> parseStretch(std::string_view rest) {
    const auto utterance = number<std::uint32_t>(field(rest));
    const auto begin = number<std::size_t>(field(rest));
    const auto end = number<std::size_t>(field(rest));
    const auto kept = number<int>(field(rest));
    if (!utterance || !begin || !end || *begin > *end || !kept || *kept < 0 || *kept > 1 || !rest.empty())
        return std::nullopt;
    return Stretch{*utterance, {*begin, *end}, *kept == 1};
}

}  // namespace

std::string line(const Event& event) {
    std::string out;
    std::visit(Overloaded{
                   [&](const Sound& e) {
                       out = "S ";
                       put(out, e.samples), out += ' ';
                       put(out, e.utterances), out += ' ';
                       put(out, e.seconds, 6);
                   },
                   [&](const Unreadable& e) {
                       // A newline inside the message would end the line early, and the reader
                       // would take the remainder for another event.
                       out = "E " + e.message.substr(0, longestMessage);
                       std::replace(out.begin(), out.end(), '\n', ' ');
                   },
                   [&](const Refused& e) {
                       out = "R " + e.message.substr(0, longestMessage);
                       std::replace(out.begin(), out.end(), '\n', ' ');
                   },
                   [&](const Decoded& e) {
                       out = "P ";
                       put(out, e.samples);
                   },
                   [&](const Token& e) {
                       out = "W ";
                       put(out, e.utterance), out += ' ';
                       // Times are rounded here, 1.23456 to 1.2346, so a token may differ slightly
                       // after parse. The cues below use the shortest exact form and come back
                       // equal.
                       put(out, e.start, 4), out += ' ';
                       put(out, e.end, 4), out += ' ';
                       out += e.text;
                       if (const auto& c = e.cues) {
                           out += ' ', put(out, c->posterior);
                           out += ' ', put(out, c->overlap);
                           out += c->lighter ? " 1" : " 0";
                           out += c->heavier ? " 1" : " 0";
                           out += ' ', put(out, c->backoff);
                           out += ' ', put(out, c->phones);
                           out += ' ', put(out, c->spread);
                           out += ' ', put(out, c->kept);
                       }
                   },
                   [&](const Finished& e) {
                       out = "U ";
                       put(out, e.utterance);
                   },
                   [&](const Stretch& e) {
                       out = "A ";
                       put(out, e.utterance), out += ' ';
                       put(out, e.span.begin), out += ' ';
                       put(out, e.span.end);
                       out += e.kept ? " 1" : " 0";
                   },
               },
               event);
    // Messages are already shorter and lines of numbers far shorter, so only a token with a very
    // long text is cut here.
    if (out.size() > longest) out.resize(longest);
    return out;
}

std::optional<Event> parse(std::string_view text) {
    // The size is checked first because text[1] is read next. The shortest line accepted has three
    // bytes, such as "P 5".
    if (text.size() < 3 || text[1] != ' ') return std::nullopt;
    const std::string_view rest = text.substr(2);
    switch (text[0]) {
    case 'S':
        return parseSound(rest);
    case 'E':
        return Unreadable{std::string(rest)};
    case 'R':
        return Refused{std::string(rest)};
    case 'P':
        // The whole rest must be one number, so "P 5 6" gives nothing.
        if (auto n = number<std::size_t>(rest)) return Decoded{*n};
        return std::nullopt;
    case 'W':
        return parseToken(rest);
    case 'U':
        if (auto n = number<std::uint32_t>(rest)) return Finished{*n};
        return std::nullopt;
    case 'A':
        return parseStretch(rest);
    default:
        return std::nullopt;
    }
}

// Arguments are "--name value" pairs; a path may be empty.
std::vector<std::string> arguments(const Setup& setup) {
    auto text = [](auto value) {
        std::string s;
        put(s, value);
        return s;
    };
    // parseArguments looks for exactly these names and counts the pairs, so a new setting must be
    // added here, there and in its count.
    return {
        "--tag", setup.model.tag,
        "--acoustic", setup.model.acoustic.string(),
        "--language-model", setup.model.languageModel.string(),
        "--dictionary", setup.model.dictionary.string(),
        "--workers", text(setup.workers),
        "--min-pause", text(setup.split.minPause),
        "--margin", text(setup.split.margin),
        "--min-speech", text(setup.split.minSpeech),
        "--max-length", text(setup.split.maxLength),
        "--trimmed", setup.trimmed.string(),
        "--new-trimmed", setup.newTrimmed.string(),
        "--plan", setup.plan.string(),
        "--vocabulary", setup.vocabulary.string(),
        "--skip", setup.skip.string(),
        "--parent", text(setup.parent),
    };
}

std::optional<Setup> parseArguments(const std::vector<std::string_view>& arguments) {
    // The loop below reads arguments[k + 1], which an odd count would put past the end.
    if (arguments.size() % 2 != 0) return std::nullopt;
    std::map<std::string_view, std::string_view> given;
    for (std::size_t k = 0; k < arguments.size(); k += 2)
        if (!given.emplace(arguments[k], arguments[k + 1]).second) return std::nullopt;
    Setup setup;
    // The 15 names taken below are all different. With exactly 15 pairs and none of those names
    // missing, there can be no unknown one among them.
    bool ok = given.size() == 15;
    // A missing name only clears ok and yields empty text, so the assignments run on and a single
    // check at the end decides.
    auto take = [&](std::string_view name) {
        const auto it = given.find(name);
        if (it == given.end()) {
            ok = false;
            return std::string_view{};
        }
        return it->second;
    };
    // T comes from the member, so number also refuses what that member's type cannot hold. Empty
    // text is fine for a path but not for a number.
    auto value = [&]<class T>(std::string_view name, T& to) {
        if (const auto v = number<T>(take(name)))
            to = *v;
        else
            ok = false;
    };
    setup.model.tag = take("--tag");
    setup.model.acoustic = take("--acoustic");
    setup.model.languageModel = take("--language-model");
    setup.model.dictionary = take("--dictionary");
    value("--workers", setup.workers);
    value("--min-pause", setup.split.minPause);
    value("--margin", setup.split.margin);
    value("--min-speech", setup.split.minSpeech);
    value("--max-length", setup.split.maxLength);
    setup.trimmed = take("--trimmed");
    setup.newTrimmed = take("--new-trimmed");
    setup.plan = take("--plan");
    setup.vocabulary = take("--vocabulary");
    setup.skip = take("--skip");
    value("--parent", setup.parent);
    if (!ok || setup.workers < 1) return std::nullopt;
    return setup;
}

// Blocks until every writer has closed its end, since only then does read return 0.
std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // What was read so far is dropped, so that a name cut short is not taken for a whole one.
        if (n < 0) return {};
        if (n == 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Samples 0 to 16000 with the words "hello" and "world" become "0 16000 hello world" and a
// newline. A word with a space in it would be read back as two.
std::string planText(const std::vector<PlannedStretch>& plan) {
    std::string out;
    for (const auto& p : plan) {
        put(out, p.span.begin), out += ' ';
        put(out, p.span.end);
        for (const auto& w : p.words) out += ' ', out += w;
        out += '\n';
    }
    return out;
}

// Walks the text line by line; the last line may lack its newline. An empty text is an empty plan,
// but an empty line between others is refused, as it has no begin.
std::optional<std::vector<PlannedStretch>> parsePlan(std::string_view text) {
    std::vector<PlannedStretch> plan;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view rest = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const auto begin = number<std::size_t>(field(rest));
        const auto end = number<std::size_t>(field(rest));
        if (!begin || !end || *begin > *end || rest.empty()) return std::nullopt;
        PlannedStretch p{{*begin, *end}, {}};
        // Doubled spaces give empty fields, which are passed over. A line with nothing but spaces
        // after its numbers therefore ends up without words and is refused below.
        while (!rest.empty())
            if (const auto w = field(rest); !w.empty()) p.words.emplace_back(w);
        if (p.words.empty()) return std::nullopt;
        plan.push_back(std::move(p));
    }
    return plan;
}

std::string spansText(const std::vector<SpeechAudio::Span>& spans) {
    std::string out;
    for (const auto& s : spans) {
        put(out, s.begin), out += ' ';
        put(out, s.end), out += '\n';
    }
    return out;
}

// Walks lines as parsePlan does, but nothing may follow the second number: "0 10 20" makes the
// whole text invalid.
std::optional<std::vector<SpeechAudio::Span>> parseSpans(std::string_view text) {
    std::vector<SpeechAudio::Span> spans;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view rest = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const auto begin = number<std::size_t>(field(rest));
        const auto end = number<std::size_t>(field(rest));
        if (!begin || !end || *begin > *end || !rest.empty()) return std::nullopt;
        spans.push_back({*begin, *end});
    }
    return spans;
}

std::vector<std::string> arguments(const Pronouncing& pronouncing) {
    std::string parent;
    put(parent, pronouncing.parent);
    return {"--pronounce", pronouncing.voice, "--parent", parent};
}

// Unlike the setup's pairs, these are matched by position, so the order written by arguments above
// is fixed.
std::optional<Pronouncing> parsePronouncing(const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 4 || arguments[0] != "--pronounce" || arguments[2] != "--parent" || arguments[1].empty())
        return std::nullopt;
    const auto parent = number<long>(arguments[3]);
    if (!parent) return std::nullopt;
    return Pronouncing{std::string(arguments[1]), *parent};
}

void Reporter::send(const Event& event) {
    std::string text = line(event);
    text += '\n';
    const char* p = text.data();
    std::size_t n = text.size();
    // A write may be interrupted by a signal or take only part of the text; the loop goes on from
    // where it stopped.
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        // _exit skips destructors and exit handlers. If SIGPIPE is not ignored or handled, the
        // signal has already ended the process before write can return its error.
        if (w <= 0) ::_exit(1);  // the reader is gone
        p += w, n -= static_cast<std::size_t>(w);
    }
}

}  // namespace orvana::SpeechWorker
