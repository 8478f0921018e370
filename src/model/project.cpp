/*
 * Turns a project into JSON text and back, and keeps its trims, known lines and display texts
 * within their rules. Reading goes from text through a JSON value to a Project, with defaults
 * standing in for missing or unusable fields; text that is not JSON, or holds no object, throws
 * instead. The order of reading matters: the trims are clamped before the cuts are normalised
 * against them, and the lines are in place before the known ids are matched to them. Enum values
 * travel as the names rawText gives, and reading searches those same names.
 */
#include "model/project.h"

#include "model/text.h"
#include "model/vocabulary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace orvana {

using nlohmann::json;

namespace {

// Only the language, export and copy messages use the payload; the other kinds ignore it.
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
    // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
    // can warn when a new kind has no message.
    return {};
}

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
constexpr double referenceOffset = 978307200.0;

// Compares against rawText of each value, so a name is spelled in one place for both directions.
// The match is exact, letter case included, and an unknown name gives nullopt so that the caller
// can choose a fallback.
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view raw) {
    for (E e : all)
        if (rawText(e) == raw) return e;
    return std::nullopt;
}

}  // namespace

// The message is built from the members, not the parameter, which has already been moved from.
// That needs message_ to be declared after kind_ and payload_ in the class, since members are
// initialised in declaration order.
CaptionError::CaptionError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), message_(messageFor(kind_, payload_)) {}

Date Date::now() {
    using namespace std::chrono;
    auto since = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{since - referenceOffset};
}

// The enum's value is the index, so the names must stay in the order of the enumerators. They are
// also what project files hold: after a rename, a file with the old name would read as the
// fallback.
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

// Leaves 0 <= trimStart <= trimEnd <= duration, with at least 0.1 s kept unless the video itself
// is shorter. With a duration of 10, a start of 12 becomes 9.9 and an end of 5 becomes 10. A video
// of 0.05 s is kept whole, from 0 to 0.05.
void Project::clampTrim() {
    // Written as a negation so that a NaN duration also ends here.
    if (!(duration > 0)) {
        trimStart = 0;
        trimEnd = 0;
        return;
    }
    double s = std::isfinite(trimStart) ? trimStart : 0;
    s = std::max(s, 0.0);
    s = std::min(s, std::max(duration - 0.1, 0.0));
    trimStart = s;
    double e = std::isfinite(trimEnd) ? trimEnd : duration;
    e = std::max(e, trimStart + 0.1);
    // The upper limit comes last: for a video under 0.1 s the step before pushes the end past the
    // duration, and this brings it back.
    e = std::min(e, duration);
    trimEnd = e;
}

Cuts::Timeline Project::timeline(double fps) const { return Cuts::timeline(trimStart, trimEnd, cuts, fps); }

// Adds to the ids already known, then rebuilds the list from the lines. The result is therefore in
// line order, repeated ids collapse, and ids whose line is gone drop out. Calling it with no ids
// still clears out such leftovers.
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

std::vector<CaptionLine> Project::knownLines() const {
    std::vector<CaptionLine> out;
    if (known.empty()) return out;
    // A set keeps this to one pass over the lines, where calling isKnown for each would search the
    // whole list every time.
    const std::unordered_set<Uuid> ids(known.begin(), known.end());
    for (const CaptionLine& l : lines)
        if (ids.contains(l.id)) out.push_back(l);
    return out;
}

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

// Accepts a single path component only. A NUL is refused because C file functions would end the
// name there.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

json toJson(const Project& p) {
    json lines = json::array();
    for (const auto& l : p.lines) lines.push_back(toJson(l));
    json j{{"id", p.id.text()},
            {"name", p.name},
            {"created", p.created.sinceReference},
            {"updated", p.updated.sinceReference},
            {"videoFile", p.videoFile},
            {"duration", p.duration},
            {"trimStart", p.trimStart},
            {"trimEnd", p.trimEnd},
            {"languageID", p.languageID},
            {"maxWords", p.maxWords},
            {"lines", std::move(lines)},
            {"style", toJson(p.style)},
            {"aspect", std::string(rawText(p.aspect))},
            {"fill", std::string(rawText(p.fill))},
            {"quality", std::string(rawText(p.quality))},
            {"codec", std::string(rawText(p.codec))}};
    // Absent rather than empty, so a project without cuts writes the same
    // file as before they existed.
    if (!p.cuts.empty()) {
        json cuts = json::array();
        for (const auto& c : p.cuts) cuts.push_back(toJson(c));
        j["cuts"] = std::move(cuts);
    }
    if (!p.fillers.empty()) {
        json fillers = json::array();
        for (const auto& w : p.fillers) fillers.push_back(toJson(w));
        j["fillers"] = std::move(fillers);
    }
    // These fields follow the same rule as the cuts: each is left out when it holds what the
    // reader assumes for an absent key, such as 0 for maxChars or false for madeWithVoice.
    if (!p.vocabulary.empty()) j["vocabulary"] = p.vocabulary;
    if (p.maxChars > 0) j["maxChars"] = p.maxChars;
    if (!p.known.empty()) {
        json known = json::array();
        for (const auto& id : p.known) known.push_back(id.text());
        j["known"] = std::move(known);
    }
    if (p.madeWithVoice) j["madeWithVoice"] = true;
    if (!p.camera.empty()) j["camera"] = toJson(p.camera);
    return j;
}

// Keys come out sorted, not in the order they were added, because the library's default object is
// a sorted map. dump throws if a string is not valid UTF-8.
std::string projectFileText(const Project& p) { return toJson(p).dump(2) + "\n"; }

Project projectFromJson(const json& j) {
    if (!j.is_object()) throw std::runtime_error("The project file does not hold a JSON object.");
    namespace r = json_read;
    Project p;
    p.id = r::uuid(j, "id").value_or(Uuid::random());
    p.name = r::string(j, "name").value_or("Untitled");
    p.created = r::number(j, "created") ? Date{*r::number(j, "created")} : Date::now();
    p.updated = r::number(j, "updated") ? Date{*r::number(j, "updated")} : p.created;
    // The video is always looked up inside the project's own folder, so a
    // name that could lead elsewhere is not accepted.
    auto video = r::string(j, "videoFile");
    p.videoFile = video && isPlainFileName(*video) ? *video : "video.mov";
    // The comparison below is also false for NaN, which then becomes 0.
    double duration = r::number(j, "duration").value_or(0);
    p.duration = duration >= 0 ? duration : 0;
    p.trimStart = r::number(j, "trimStart").value_or(0);
    p.trimEnd = r::number(j, "trimEnd").value_or(p.duration);
    p.languageID = r::string(j, "languageID").value_or("");
    // Integers only; a whole number written with a fraction part also reads.
    auto wholeNumber = [&](const char* key) -> std::optional<int> {
        auto it = j.find(key);
        if (it == j.end()) return std::nullopt;
        if (it->is_number_integer()) return static_cast<int>(std::clamp<long long>(it->get<long long>(), -1000, 1000));
        if (it->is_number_float()) {
            double v = it->get<double>();
            if (std::isfinite(v) && v == std::floor(v)) return static_cast<int>(std::clamp(v, -1000.0, 1000.0));
        }
        return std::nullopt;
    };
    int maxWords = wholeNumber("maxWords").value_or(4);
    p.maxWords = std::clamp(maxWords, 1, 12);
    const int maxChars = wholeNumber("maxChars").value_or(0);
    // Zero and below mean no value is set; only positive numbers are brought into the allowed
    // range.
    p.maxChars = maxChars > 0 ? std::clamp(maxChars, minLineChars, maxLineChars) : 0;
    p.lines.clear();
    if (auto it = j.find("lines"); it != j.end() && it->is_array()) {
        for (const auto& e : *it) {
            auto l = lineFromJson(e);
            // One unreadable line discards all of them, unlike cuts and fillers, where only the
            // bad entry is skipped.
            if (!l) {
                p.lines.clear();
                break;
            }
            p.lines.push_back(std::move(*l));
        }
    }
    if (auto it = j.find("style"); it != j.end())
        p.style = styleFromJson(*it).value_or(CaptionStyle{});
    // A missing key and an unknown name both give the fallback.
    auto enumField = [&](const char* key, auto parse, auto fallback) {
        auto s = r::string(j, key);
        return s ? parse(*s).value_or(fallback) : fallback;
    };
    p.aspect = enumField("aspect", aspectFromRaw, Aspect::vertical);
    p.fill = enumField("fill", fillModeFromRaw, FillMode::blur);
    p.quality = enumField("quality", qualityFromRaw, ExportQuality::hd);
    p.codec = enumField("codec", codecFromRaw, VideoCodec::h264);
    // Entries are taken as the window takes what is typed: what could not
    // be an entry is left out.
    if (auto it = j.find("vocabulary"); it != j.end() && it->is_array()) {
        std::string listed;
        for (const auto& e : *it)
            if (e.is_string()) listed += e.get<std::string>() + "\n";
        p.vocabulary = Vocabulary::parseLenient(listed);
    }
    // Needs duration and both trims to be set, and must come before the cuts, which are normalised
    // to the trimmed range.
    p.clampTrim();
    if (auto it = j.find("cuts"); it != j.end() && it->is_array()) {
        std::vector<Cut> cuts;
        for (const auto& e : *it)
            if (auto c = cutFromJson(e)) cuts.push_back(*c);
        p.cuts = Cuts::normalised(std::move(cuts), p.trimStart, p.trimEnd);
    }
    if (auto it = j.find("camera"); it != j.end()) p.camera = cameraPathFromJson(*it);
    if (auto it = j.find("fillers"); it != j.end() && it->is_array()) {
        for (const auto& e : *it)
            if (auto w = wordFromJson(e)) {
                // Set here whatever the entry says, since being in this list is what makes the
                // word a filler.
                w->filler = true;
                p.fillers.push_back(std::move(*w));
            }
    }
    // Only ids of the project's own lines count; what is not one is dropped.
    if (auto it = j.find("known"); it != j.end() && it->is_array()) {
        std::vector<Uuid> ids;
        for (const auto& e : *it)
            if (e.is_string())
                if (auto id = Uuid::parse(e.get<std::string>())) ids.push_back(*id);
        // Must follow the reading of the lines: if they were discarded above, no id matches and
        // nothing stays known.
        p.markKnown(ids);
    }
    p.madeWithVoice = r::boolean(j, "madeWithVoice").value_or(false);
    return p;
}

Project projectFromText(std::string_view text) {
    // With exceptions turned off, bad text gives a discarded value, so callers get the
    // runtime_error below rather than the library's own parse error.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("The project file is not valid JSON.");
    return projectFromJson(j);
}

// Cuts off rather than rounds, so a label never runs ahead of the time: 59.97 gives "0:59.9" with
// tenths and "0:59" without. Minutes are not folded into hours, so 3725 gives "62:05". Negative
// and non-finite times show as zero.
std::string timeLabel(double seconds, bool tenths) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Beyond this a whole count no longer fits; such times are not real.
    seconds = std::min(seconds, 9.0e15);
    auto whole = static_cast<long long>(seconds);
    long long m = whole / 60, s = whole % 60;
    char buf[64];
    if (tenths) {
        // The remainder guarantees a single digit even if the multiplication were to round up to
        // 10.
        auto t = static_cast<long long>((seconds - std::floor(seconds)) * 10) % 10;
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", m, s, t);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    }
    return buf;
}

}  // namespace orvana
