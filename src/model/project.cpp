/*
 * Turns a Project into the text of its JSON file and back, and keeps its trim, cuts, speakers and
 * known lines consistent. Writing and reading both walk ProjectFields::forEach, so a key's name
 * and place come from that one list. Reading starts from a default Project, lets readField replace
 * one member at a time, and ends in finishReading, which settles the rules that span several
 * members. The order matters: some fields fall back on others read before them. Only text that is
 * not JSON, or not an object, makes the reader throw; a damaged field falls back by itself.
 */
#include "model/project.h"

#include "model/project_fields.h"
#include "model/text.h"
#include "model/vocabulary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <unordered_set>

namespace orvana {

using nlohmann::json;

namespace {

// The payload goes into the text for an unsupported language, a failed export and a failed copy;
// the other kinds ignore it. The switch has no default, so a compiler can warn when a new kind has
// no case.
std::string messageFor(CaptionError::Kind kind, const std::string& payload) {
    using K = CaptionError::Kind;
    switch (kind) {
        case K::languageNotSupported:
            return "Speech in " + payload + " cannot be turned into captions on this device yet.";
        case K::exportFailed: return "The video could not be made: " + payload;
        case K::copyFailed: return "The video could not be copied into the app: " + payload;
        case K::notAVideo: return "This file is not a video that can be opened.";
        case K::noAudio: return "This video has no sound, so there is nothing to turn into captions.";
        case K::noSpeech:
            return "No speech was heard in this video. Check the language, or type captions in by hand.";
        case K::speechNotAllowed:
            return "Orvana may not listen to speech. Allow Speech Recognition for it in Settings, then try "
                   "again.";
        case K::speechUnavailable:
            return "Speech recognition is not available on this device right now. Please try again in a "
                   "moment.";
    }
    // Reached only by a value that is none of the listed kinds; the message is then empty.
    return {};
}

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
constexpr double referenceOffset = 978307200.0;

// Searches the list by each value's own rawText, so the words exist in one place and reading
// cannot drift from writing. The match is exact, capitals included: "Wide" gives nothing.
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view raw) {
    for (E e : all)
        if (rawText(e) == raw) return e;
    return std::nullopt;
}

}  // namespace

// The message is made from the members, because the parameter `payload` has been moved from by
// then. Members are initialised in the order the class declares them, so kind_ and payload_ must
// be declared before message_.
CaptionError::CaptionError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), message_(messageFor(kind_, payload_)) {}

Date Date::now() {
    using namespace std::chrono;
    // Fractions of a second are kept. A Unix time of 978307260 becomes 60.
    auto since = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{since - referenceOffset};
}

// The enumerator's number is the index, so the words must stand in the order of the enumeration,
// and a new enumerator needs its word at the same place. These words are what the project file
// holds: changing one makes files that use the old word fall back to the default.
std::string_view rawText(Aspect v) {
    constexpr std::string_view names[] = {"original", "vertical", "square", "portrait", "wide"};
    return names[static_cast<std::size_t>(v)];
}
std::string_view rawText(FillMode v) {
    constexpr std::string_view names[] = {"fit", "fill", "blur"};
    return names[static_cast<std::size_t>(v)];
}
std::string_view rawText(ExportQuality v) { return v == ExportQuality::hd ? "hd" : "uhd"; }
std::string_view rawText(VideoCodec v) { return v == VideoCodec::h264 ? "h264" : "hevc"; }

std::optional<Aspect> aspectFromRaw(std::string_view raw) { return fromRaw(allAspects, raw); }
std::optional<FillMode> fillModeFromRaw(std::string_view raw) { return fromRaw(allFillModes, raw); }
std::optional<ExportQuality> qualityFromRaw(std::string_view raw) { return fromRaw(allQualities, raw); }
std::optional<VideoCodec> codecFromRaw(std::string_view raw) { return fromRaw(allCodecs, raw); }

// Settles the start first and then derives the end from it. With a duration of 10, a trim of 12 to
// 5 becomes 9.9 to 10: the start is held 0.1 before the end of the video, and the end is then
// raised to at least 0.1 after the start.
void Project::clampTrim() {
    // Written as a negation so that a NaN duration also lands here.
    if (!(duration > 0)) {
        trimStart = 0;
        trimEnd = 0;
        return;
    }
    double s = std::isfinite(trimStart) ? trimStart : 0;
    s = std::max(s, 0.0);
    // In a video shorter than 0.1 s the inner max keeps this limit at 0 rather than negative, so
    // the start is 0.
    s = std::min(s, std::max(duration - 0.1, 0.0));
    trimStart = s;
    double e = std::isfinite(trimEnd) ? trimEnd : duration;
    e = std::max(e, trimStart + 0.1);
    // Comes after the minimum length, so the video's end wins: with a duration of 0.05 the trim is
    // 0 to 0.05.
    e = std::min(e, duration);
    trimEnd = e;
}

Cuts::Timeline Project::timeline(double fps) const { return Cuts::timeline(trimStart, trimEnd, cuts, fps); }

// Joins the new ids with the old ones in a set, then rebuilds the list by walking the lines. That
// walk gives the lines' order and drops ids without a line: with lines A, B, C, known C and X, and
// `ids` holding A, the result is A, C. Called without ids it only tidies the list.
void Project::markKnown(const std::vector<Uuid>& ids) {
    if (ids.empty() && known.empty()) return;
    std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
    wanted.insert(known.begin(), known.end());
    std::vector<Uuid> marked;
    for (const CaptionLine& l : lines)
        if (wanted.contains(l.id)) marked.push_back(l.id);
    known = std::move(marked);
}

void Project::markAllKnown() {
    known.clear();
    for (const CaptionLine& l : lines) known.push_back(l.id);
}

bool Project::isKnown(const Uuid& line) const { return std::find(known.begin(), known.end(), line) != known.end(); }

// Follows the order of `lines`, not of `known`, and returns copies; a known id that names no line
// adds nothing.
std::vector<CaptionLine> Project::knownLines() const {
    std::vector<CaptionLine> out;
    if (known.empty()) return out;
    const std::unordered_set<Uuid> ids(known.begin(), known.end());
    for (const CaptionLine& l : lines)
        if (ids.contains(l.id)) out.push_back(l);
    return out;
}

// Works byte by byte, which leaves UTF-8 text whole: the bytes of a multi-byte character are never
// equal to one of these ASCII signs. "a/b" becomes "a b".
std::string Project::fileStem() const {
    std::string replaced;
    replaced.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '/': case '\\': case ':': case '?': case '%': case '*': case '|':
            case '"': case '<': case '>': case '\n': case '\r': case '\t':
                replaced.push_back(' ');
                break;
            default: replaced.push_back(c);
        }
    }
    auto trimmed = text::trimSpacesAndTabs(replaced);
    if (trimmed.empty()) return "Captions";
    return text::firstCharacters(trimmed, 80);
}

// A NUL is refused because file functions that take C strings would stop there and open a
// different name than the one checked.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

namespace {

// A field's value as the file holds it.
json value(const Uuid& v) { return v.text(); }
json value(const Date& v) { return v.sinceReference; }
json value(const std::string& v) { return v; }
json value(double v) { return v; }
json value(int v) { return v; }
json value(bool v) { return v; }
// Enumerations are stored as their words, not their numbers.
template <class E>
    requires std::is_enum_v<E>
json value(E v) {
    return std::string(rawText(v));
}
json value(const CaptionStyle& v) { return toJson(v); }
json value(const CaptionLine& v) { return toJson(v); }
json value(const Cut& v) { return toJson(v); }
json value(const Word& v) { return toJson(v); }
json value(const CameraPath& v) { return toJson(v); }
json value(const Speaker& v) { return toJson(v); }
// The overloads for the elements must stand above this template. For std::string,
// argument-dependent lookup searches only namespace std, so an overload declared further down
// would not be found.
template <class T>
json value(const std::vector<T>& list) {
    // Made an array at once, so an empty list is written as [] and not as null.
    json out = json::array();
    for (const auto& e : list) out.push_back(value(e));
    return out;
}

// Whether two fields are the same member of Project.
template <auto>
struct MemberTag {};
// Pointers to members of different types cannot be compared with ==, so each is wrapped in a type
// and the types are compared.
template <auto A, auto B>
constexpr bool same = std::is_same_v<MemberTag<A>, MemberTag<B>>;

// A whole number under `key`; one written with a zero fraction part also reads.
std::optional<int> wholeNumber(const json& j, std::string_view key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    // Clamped while still wide, so a huge number does not wrap when narrowed to int. The callers
    // narrow the range further.
    if (it->is_number_integer()) return static_cast<int>(std::clamp<long long>(it->get<long long>(), -1000, 1000));
    if (it->is_number_float()) {
        double v = it->get<double>();
        // 4.0 reads as 4, while 4.5 gives nothing and the caller uses its default. The clamp comes
        // before the cast, since casting a double beyond int's range is undefined.
        if (std::isfinite(v) && v == std::floor(v)) return static_cast<int>(std::clamp(v, -1000.0, 1000.0));
    }
    return std::nullopt;
}

// Reads one field forgivingly into `p`, which holds the fields listed
// before it; a value that is missing or of the wrong type leaves the
// field's default.
template <auto Member>
void readField(const json& j, std::string_view name, Project& p) {
    namespace r = json_read;
    const std::string key(name);
    auto& v = p.*Member;
    using T = std::remove_cvref_t<decltype(v)>;
    // Branches for single members come before those for whole types: `duration` and `trimEnd` are
    // doubles too, and the general double branch would skip their special fallbacks.
    const auto found = j.find(key);
    if constexpr (same<Member, &Project::updated>) {
        // Relies on `created` being listed before `updated`; otherwise the fallback would be the
        // moment of reading.
        v = r::number(j, key.c_str()) ? Date{*r::number(j, key.c_str())} : p.created;
    } else if constexpr (same<Member, &Project::videoFile>) {
        // The video is always looked up inside the project's own folder, so
        // a name that could lead elsewhere is not accepted.
        auto video = r::string(j, key.c_str());
        v = video && isPlainFileName(*video) ? *video : "video.mov";
    } else if constexpr (same<Member, &Project::duration>) {
        const double d = r::number(j, key.c_str()).value_or(0);
        // The comparison is also false for NaN, which becomes 0.
        v = d >= 0 ? d : 0;
    } else if constexpr (same<Member, &Project::trimEnd>) {
        // Without a stored end the trim runs to the end of the video, so the duration has to be
        // read already.
        v = r::number(j, key.c_str()).value_or(p.duration);
    } else if constexpr (same<Member, &Project::maxWords>) {
        // A missing or fractional number gives 4; 0 becomes 1 and 40 becomes 12.
        v = std::clamp(wholeNumber(j, key).value_or(4), 1, 12);
    } else if constexpr (same<Member, &Project::maxChars>) {
        const int chars = wholeNumber(j, key).value_or(0);
        // Zero and negative numbers mean no limit; others are pulled into range, so 5 becomes 12
        // and 100 becomes 60.
        v = chars > 0 ? std::clamp(chars, minLineChars, maxLineChars) : 0;
    } else if constexpr (same<Member, &Project::lines>) {
        // All or none: a damaged line leaves no half list.
        if (found == j.end() || !found->is_array()) return;
        for (const auto& e : *found) {
            auto l = lineFromJson(e);
            if (!l) {
                v.clear();
                return;
            }
            v.push_back(std::move(*l));
        }
    } else if constexpr (same<Member, &Project::speakers>) {
        // What the lines name is settled once both are read (finishReading).
        if (found == j.end() || !found->is_array() || found->size() > 1000) return;
        // Each entry is read with the number of speakers before it. One unreadable entry empties
        // the list.
        for (const auto& e : *found)
            if (auto s = speakerFromJson(e, static_cast<int>(v.size()))) v.push_back(std::move(*s));
            else return v.clear();
    } else if constexpr (same<Member, &Project::cuts>) {
        // Damaged cuts are left out; the rest are normalised to the trim
        // once it is read whole (finishReading).
        if (found == j.end() || !found->is_array()) return;
        for (const auto& e : *found)
            if (auto c = cutFromJson(e)) v.push_back(*c);
    } else if constexpr (same<Member, &Project::fillers>) {
        if (found == j.end() || !found->is_array()) return;
        for (const auto& e : *found)
            if (auto w = wordFromJson(e)) {
                // Set whatever the file says, since being in this list is what makes the word a
                // filler.
                w->filler = true;
                v.push_back(std::move(*w));
            }
    } else if constexpr (same<Member, &Project::vocabulary>) {
        // Entries are taken as the window takes what is typed: what could
        // not be an entry is left out.
        if (found == j.end() || !found->is_array()) return;
        std::string listed;
        for (const auto& e : *found)
            if (e.is_string()) listed += e.get<std::string>() + "\n";
        v = Vocabulary::parseLenient(listed);
    } else if constexpr (same<Member, &Project::known>) {
        // Only ids of the project's own lines count (finishReading).
        if (found == j.end() || !found->is_array()) return;
        for (const auto& e : *found)
            if (e.is_string())
                if (auto id = Uuid::parse(e.get<std::string>())) v.push_back(*id);
    } else if constexpr (std::is_same_v<T, CaptionStyle>) {
        if (found != j.end()) v = styleFromJson(*found).value_or(CaptionStyle{});
    } else if constexpr (std::is_same_v<T, CameraPath>) {
        if (found != j.end()) v = cameraPathFromJson(*found);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        // Without a readable id the project keeps the random one it was constructed with, so
        // reading the same text twice gives two different ids.
        if (auto id = r::uuid(j, key.c_str())) v = *id;
    } else if constexpr (std::is_same_v<T, Date>) {
        if (auto n = r::number(j, key.c_str())) v = Date{*n};
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto text = r::string(j, key.c_str())) v = *text;
    } else if constexpr (std::is_same_v<T, double>) {
        if (auto n = r::number(j, key.c_str())) v = *n;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto b = r::boolean(j, key.c_str())) v = *b;
    } else if constexpr (std::is_enum_v<T>) {
        if (auto text = r::string(j, key.c_str())) {
            // An unknown word keeps the value `p` already has, which is the default.
            if constexpr (std::is_same_v<T, Aspect>) v = aspectFromRaw(*text).value_or(v);
            else if constexpr (std::is_same_v<T, FillMode>) v = fillModeFromRaw(*text).value_or(v);
            else if constexpr (std::is_same_v<T, ExportQuality>) v = qualityFromRaw(*text).value_or(v);
            else if constexpr (std::is_same_v<T, VideoCodec>) v = codecFromRaw(*text).value_or(v);
            else static_assert(!std::is_same_v<T, T>, "an enumeration the project file does not know");
        }
    } else {
        // The condition is false for every T but depends on T, so it stops compilation only when a
        // field's type reaches this branch.
        static_assert(!std::is_same_v<T, T>, "a field the project file does not know how to read");
    }
}

// What a field's reading cannot settle alone: the trim inside the video,
// the cuts inside the trim, only the project's own lines known, and only
// speakers the list holds named by lines.
void finishReading(Project& p) {
    // Must come before the cuts, which are normalised to the trim's final ends.
    p.clampTrim();
    Speakers::normalise(p.speakers, p.lines);
    p.cuts = Cuts::normalised(std::move(p.cuts), p.trimStart, p.trimEnd);
    p.markKnown();
}

}  // namespace

json toJson(const Project& p) {
    json j = json::object();
    ProjectFields::forEach([&](const auto& field) {
        const auto& v = p.*field.member;
        using T = std::remove_cvref_t<decltype(v)>;
        // Compares with the type's empty value, not with Project's default. A left-out field reads
        // back unchanged only because the two agree, so a new `whenSet` field must default to its
        // type's empty value.
        if (field.written == ProjectFields::Written::whenSet && v == T{}) return;
        j[std::string(field.key)] = value(v);
    });
    return j;
}

// The sorted keys come from nlohmann::json keeping objects in a std::map. dump throws when a
// string is not valid UTF-8.
std::string projectFileText(const Project& p) { return toJson(p).dump(2) + "\n"; }

Project projectFromJson(const json& j) {
    if (!j.is_object()) throw std::runtime_error("The project file does not hold a JSON object.");
    Project p;
    ProjectFields::forEach([&](const auto& field) {
        // The member pointer is taken from the field's type, because a template argument must be a
        // constant and the function parameter `field` is not one.
        readField<std::remove_cvref_t<decltype(field)>::member>(j, field.key, p);
    });
    finishReading(p);
    return p;
}

Project projectFromText(std::string_view text) {
    // The last argument turns off the parser's own exceptions; bad text gives a discarded value
    // instead, which the next line turns into a plain message.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("The project file is not valid JSON.");
    return projectFromJson(j);
}

std::string timeLabel(double seconds, bool tenths) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Beyond this a whole count no longer fits; such times are not real.
    seconds = std::min(seconds, 9.0e15);
    auto whole = static_cast<long long>(seconds);
    // Minutes are not split into hours: 3725 seconds give "62:05".
    long long m = whole / 60, s = whole % 60;
    char buf[64];
    if (tenths) {
        // Cut off, not rounded, so a label never runs ahead of the time: 65.97 gives "1:05.9".
        auto t = static_cast<long long>((seconds - std::floor(seconds)) * 10) % 10;
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", m, s, t);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    }
    return buf;
}

}  // namespace orvana
