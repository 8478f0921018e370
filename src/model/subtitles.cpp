#include "model/subtitles.h"

#include "model/builder.h"
#include "model/files.h"
#include "model/speakers.h"
#include "model/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace orvana {

namespace SubtitleWriter {

std::vector<WordCue> wordCues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    std::vector<WordCue> out;
    for (const auto& line : sortedByStart(lines)) {
        std::vector<CueWord> words;
        for (const auto& w : line.words) {
            auto stripped = CaptionText::stripEmoji(w.text);
            auto t = text::trimSpacesAndTabs(stripped);
            if (t.empty()) continue;
            words.push_back({std::string(t), w.start, w.end, w.emphasis});
        }
        double s = line.start(), e = line.end();
        if (words.empty() || !(e > trimStart) || !(s < trimEnd)) continue;
        double cs = std::max(s, trimStart) - trimStart;
        double ce = std::max(std::min(e, trimEnd) - trimStart, cs + 0.001);
        for (auto& w : words) {
            // Written as negated comparisons so that NaN lands on the cue start.
            w.start = !(w.start - trimStart > cs) ? cs : std::min(w.start - trimStart, ce);
            w.end = !(w.end - trimStart > w.start) ? w.start : std::min(w.end - trimStart, ce);
        }
        out.push_back({cs, ce, std::move(words), line.speaker});
    }
    return out;
}

std::vector<Cue> cues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    std::vector<Cue> out;
    for (auto& wc : wordCues(lines, trimStart, trimEnd)) {
        std::string textOut;
        for (const auto& w : wc.words) {
            if (!textOut.empty()) textOut.push_back(' ');
            textOut += w.text;
        }
        out.push_back({wc.start, wc.end, std::move(textOut), wc.speaker});
    }
    return out;
}

std::string stamp(double t, std::string_view separator) {
    if (!(t >= 0)) t = 0;
    // Times beyond this do not fit the millisecond count; they are not real
    // caption times and are written as the largest one.
    t = std::min(t, 9.0e15);
    long long ms = std::llround(t * 1000);
    long long hours = ms / 3600000, minutes = ms / 60000 - hours * 60, seconds = ms / 1000 - (ms / 60000) * 60,
              fraction = ms % 1000;
    char head[80], tail[8];
    std::snprintf(head, sizeof head, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    std::snprintf(tail, sizeof tail, "%03lld", fraction);
    return std::string(head) + std::string(separator) + tail;
}

namespace {
std::string blocks(const std::vector<Cue>& cs, bool numbered, std::string_view sep) {
    std::string out;
    for (std::size_t k = 0; k < cs.size(); ++k) {
        if (k) out += "\n";
        if (numbered) out += std::to_string(k + 1) + "\n";
        out += stamp(cs[k].start, sep) + " --> " + stamp(cs[k].end, sep) + "\n" + cs[k].text + "\n";
    }
    return out;
}
}  // namespace

std::string srt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd,
                const std::vector<Speaker>& speakers, bool speakerLabels) {
    auto cs = cues(lines, trimStart, trimEnd);
    if (speakerLabels) {
        std::optional<int> last;
        for (auto& c : cs) {
            const bool named = c.speaker && *c.speaker >= 0 && static_cast<std::size_t>(*c.speaker) < speakers.size();
            if (named && c.speaker != last)
                c.text = text::uppercased(speakers[static_cast<std::size_t>(*c.speaker)].name) + ": " + c.text;
            last = named ? c.speaker : std::nullopt;
        }
    }
    return blocks(cs, true, ",");
}

namespace {

// A WebVTT voice span's opening tag, "<v Name>", for a cue of a named
// speaker; empty otherwise. The name is escaped as cue text is, and may not
// break the line.
std::string voiceTag(std::optional<int> speaker, const std::vector<Speaker>& speakers) {
    if (!speaker || *speaker < 0 || static_cast<std::size_t>(*speaker) >= speakers.size()) return {};
    std::string out = "<v ";
    for (char c : speakers[static_cast<std::size_t>(*speaker)].name) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return out + ">";
}

}  // namespace

std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    return "WEBVTT\n\n" + blocks(cues(lines, trimStart, trimEnd), false, ".");
}

namespace {

// Whole milliseconds as stamp() counts them.
long long wholeMilliseconds(double t) {
    if (!(t >= 0)) return 0;
    return std::llround(std::min(t, 9.0e15) * 1000);
}

void appendVttEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back('\n');
        } else out.push_back(c);
    }
}

// No empty lines inside a cue: they would end it.
std::string withoutEmptyLines(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() == '\n')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string wordTimedText(const WordCue& cue) {
    std::string text;
    long long last = wholeMilliseconds(cue.start), end = wholeMilliseconds(cue.end);
    for (std::size_t i = 0; i < cue.words.size(); ++i) {
        const auto& w = cue.words[i];
        if (i > 0) {
            text.push_back(' ');
            long long at = wholeMilliseconds(w.start);
            if (at > last && at < end) {
                text += "<" + stamp(static_cast<double>(at) / 1000, ".") + ">";
                last = at;
            }
        }
        appendVttEscaped(text, w.text);
    }
    return withoutEmptyLines(text);
}

}  // namespace

std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd, Timing timing,
                const std::vector<Speaker>& speakers) {
    std::string out = "WEBVTT\n\n";
    if (timing == Timing::lines) {
        auto cs = cues(lines, trimStart, trimEnd);
        for (auto& c : cs) c.text = voiceTag(c.speaker, speakers) + c.text;
        return out + blocks(cs, false, ".");
    }
    auto cs = wordCues(lines, trimStart, trimEnd);
    for (std::size_t k = 0; k < cs.size(); ++k) {
        if (k) out += "\n";
        out += stamp(cs[k].start, ".") + " --> " + stamp(cs[k].end, ".") + "\n" + voiceTag(cs[k].speaker, speakers) +
               wordTimedText(cs[k]) + "\n";
    }
    return out;
}

// ---- ASS ----

namespace {

// Whole centiseconds, the unit of ASS times and karaoke durations.
long long centiseconds(double t) {
    if (!(t >= 0)) return 0;
    return std::llround(std::min(t, 9.0e13) * 100);
}

// H:MM:SS.cc
std::string assTime(long long cs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%02lld", cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100);
    return buf;
}

// A number for the script: fixed notation whatever the locale, at most two
// decimals, no trailing zeros.
std::string number(double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (ec != std::errc{}) return "0";
    std::string s(buf, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

int byte(double component) {
    if (!(component > 0)) return 0;
    return static_cast<int>(std::lround(std::min(component, 1.0) * 255));
}

// &HAABBGGRR: blue first, and the alpha byte counts transparency.
std::string assColour(const RGBA& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&H%02X%02X%02X%02X", 255 - byte(c.a), byte(c.b), byte(c.g), byte(c.r));
    return buf;
}

// The colour alone (&HBBGGRR&) and the alpha alone (&HAA&), as override tags take them.
std::string assTagColour(const RGBA& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&H%02X%02X%02X&", byte(c.b), byte(c.g), byte(c.r));
    return buf;
}
std::string assTagAlpha(const RGBA& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "&H%02X&", 255 - byte(c.a));
    return buf;
}

// Text that stays text: "{" and "}" would open and close override blocks,
// and a backslash before n, N, h (or before one of our own tag blocks) would
// be read as an escape, so each backslash is followed by an invisible word
// joiner. Line breaks become \N.
void appendAssEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\\') {
            out += "\\\u2060";
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\N";
        } else out.push_back(c);
    }
}

// A field of a comma-separated line: commas would start the next field.
std::string field(std::string_view text) {
    std::string out;
    for (char c : text) out.push_back(c == ',' || c == '\n' || c == '\r' ? ' ' : c);
    return out;
}

// The outline drawn outside the glyphs, in text sizes: half of the stroke
// the video's painter draws around each word (the other half lies inside).
double outlineWidth(StyleKind kind) {
    switch (kind) {
    case StyleKind::karaoke:
    case StyleKind::pop: return 0.06;
    case StyleKind::outline: return 0.1;
    case StyleKind::gradient: return 0.05;
    case StyleKind::bigWord: return 0.09;
    case StyleKind::boxed:
    case StyleKind::lowerThird:
    case StyleKind::typewriter: return 0;
    }
    return 0;
}

// Styles that draw a box behind the words; ASS draws it as an opaque box
// in the outline colour (border style 3), the outline width as padding.
bool boxed(StyleKind kind) {
    return kind == StyleKind::boxed || kind == StyleKind::typewriter || kind == StyleKind::lowerThird;
}

// Whether a cue reads right to left: its words, as one paragraph, start
// with a right-to-left strong character.
bool rightToLeft(const WordCue& cue) {
    std::string all;
    for (const auto& w : cue.words) {
        all += w.text;
        all += ' ';
    }
    return text::startsRightToLeft(all);
}

std::string dialogueText(const WordCue& cue, const CaptionStyle& style, const std::string& position) {
    std::string out = position;
    const long long origin = centiseconds(cue.start);
    long long cursor = origin;
    bool emphasised = false;
    const bool bigger = style.kind == StyleKind::bigWord;
    for (std::size_t i = 0; i < cue.words.size(); ++i) {
        const auto& w = cue.words[i];
        // Each syllable starts where the one before ended; rounding the
        // word's own times (not its length) keeps the error from adding up.
        long long start = std::max(centiseconds(w.start), cursor);
        long long end = std::max(centiseconds(w.end), start);
        long long gap = start - cursor;
        if (i > 0) out += "{\\k" + std::to_string(gap) + "} ";
        else if (gap > 0) out += "{\\k" + std::to_string(gap) + "}";
        out += "{\\kf" + std::to_string(end - start);
        if (w.emphasis != emphasised) {
            const RGBA& before = w.emphasis ? style.highlight : style.text;
            out += "\\2c" + assTagColour(before) + "\\2a" + assTagAlpha(before);
            if (bigger) out += w.emphasis ? "\\fscx122\\fscy122" : "\\fscx100\\fscy100";
            emphasised = w.emphasis;
        }
        out += "}";
        appendAssEscaped(out, style.uppercase ? text::uppercased(w.text) : w.text);
        cursor = end;
    }
    return out;
}

}  // namespace

std::string ass(const Project& project, Size canvas, const AssFont& font) {
    const CaptionStyle& style = project.style;
    const double W = std::max(std::round(canvas.width), 1.0), H = std::max(std::round(canvas.height), 1.0);
    const double size = std::min(W, H) * style.size * (style.kind == StyleKind::lowerThird ? 0.8 : 1.0);
    const double heightPerEm = std::isfinite(font.heightPerEm) && font.heightPerEm > 0 ? font.heightPerEm : 1.0;
    const double marginX = std::round(0.06 * W), marginY = 0.06 * H;
    const bool box = boxed(style.kind);

    std::string out;
    out += "[Script Info]\n";
    out += "; Captions written by Orvana\n";
    out += "ScriptType: v4.00+\n";
    out += "PlayResX: " + number(W) + "\n";
    out += "PlayResY: " + number(H) + "\n";
    // Rows are filled greedily, as in the video.
    out += "WrapStyle: 1\n";
    out += "ScaledBorderAndShadow: yes\n";
    out += "YCbCr Matrix: None\n\n";

    out += "[V4+ Styles]\n";
    out += "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
           "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
           "MarginR, MarginV, Encoding\n";
    auto styleLine = [&](const std::string& name, const CaptionStyle& look) {
        return "Style: " + name + "," + field(font.name) + "," + number(size * heightPerEm) + "," +
               assColour(look.highlight) + "," + assColour(look.text) + "," + assColour(box ? look.box : look.outline) +
               "," + assColour(RGBA{0, 0, 0, 0.5}) + ",0,0,0,0,100,100,0,0," + (box ? "3" : "1") + "," +
               number(box ? 0.25 * size : outlineWidth(look.kind) * size) + ",0," +
               (look.kind == StyleKind::lowerThird ? "4" : "5") + "," + number(marginX) + "," + number(marginX) +
               // Encoding -1: libass runs the bidirectional algorithm over
               // each event as a whole, the base direction from its first
               // strong character, as the video's painter does; 1 would lay
               // every event out left to right.
               ",0,-1\n";
    };
    out += styleLine("Default", style);
    // One style per speaker, named after them (unique, without the commas
    // that would end the field), in their colour when the video is.
    std::vector<std::string> styleNames;
    std::vector<CaptionStyle> speakerStyles;
    for (std::size_t i = 0; i < project.speakers.size(); ++i) {
        std::string name = field(project.speakers[i].name);
        if (name.empty() || name == "Default" ||
            std::find(styleNames.begin(), styleNames.end(), name) != styleNames.end())
            name += " " + std::to_string(i + 1);
        CaptionLine said;
        said.speaker = static_cast<int>(i);
        styleNames.push_back(name);
        speakerStyles.push_back(Speakers::styleFor(style, project.speakers, said));
        out += styleLine(name, speakerStyles.back());
    }
    out += "\n";

    // The centre of one row at style.y, kept inside the margins the video
    // keeps; a caption of several rows is centred there as a whole.
    const double half = 0.64 * size;
    double y = std::isfinite(style.y) ? style.y * H : H / 2;
    y = std::max(std::min(y, H - marginY - half), marginY + half);
    const double x = style.kind == StyleKind::lowerThird ? marginX : W / 2;
    const std::string position = "{\\pos(" + number(x) + "," + number(y) + ")}";
    // A right-to-left lower third hugs the right margin, as in the video.
    const std::string rightToLeftPosition =
        style.kind == StyleKind::lowerThird ? "{\\an6\\pos(" + number(W - marginX) + "," + number(y) + ")}" : position;

    out += "[Events]\n";
    out += "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    for (const auto& cue : wordCues(project.lines, project.trimStart, project.trimEnd)) {
        long long start = centiseconds(cue.start);
        long long end = std::max(centiseconds(cue.end), start + 1);
        const bool named = cue.speaker && *cue.speaker >= 0 && static_cast<std::size_t>(*cue.speaker) < styleNames.size();
        const auto who = named ? static_cast<std::size_t>(*cue.speaker) : 0;
        out += "Dialogue: 0," + assTime(start) + "," + assTime(end) + "," + (named ? styleNames[who] : "Default") +
               "," + (named ? field(project.speakers[who].name) : "") + ",0,0,0,," +
               dialogueText(cue, named ? speakerStyles[who] : style,
                            rightToLeft(cue) ? rightToLeftPosition : position) +
               "\n";
    }
    return out;
}

}  // namespace SubtitleWriter

void ExportDoc::write(const std::filesystem::path& to, const std::stop_token& stop,
                      const files::CopyProgress& progress) const {
    if (url) files::placeCopy(*url, to, stop, progress);
    else files::writeAtomically(to, text.value_or(""));
}

}  // namespace orvana
