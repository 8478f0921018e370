#include "model/subtitles.h"

#include "model/builder.h"
#include "model/files.h"
#include "model/text.h"

#include <cmath>
#include <cstdio>

namespace orvana {

namespace SubtitleWriter {

std::vector<Cue> cues(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    std::vector<Cue> out;
    for (const auto& line : sortedByStart(lines)) {
        std::string textOut;
        for (const auto& w : line.words) {
            auto stripped = CaptionText::stripEmoji(w.text);
            auto t = text::trimSpacesAndTabs(stripped);
            if (t.empty()) continue;
            if (!textOut.empty()) textOut.push_back(' ');
            textOut += t;
        }
        double s = line.start(), e = line.end();
        if (textOut.empty() || !(e > trimStart) || !(s < trimEnd)) continue;
        double cs = std::max(s, trimStart) - trimStart;
        double ce = std::max(std::min(e, trimEnd) - trimStart, cs + 0.001);
        out.push_back({cs, ce, std::move(textOut)});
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

std::string srt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    return blocks(cues(lines, trimStart, trimEnd), true, ",");
}

std::string vtt(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    return "WEBVTT\n\n" + blocks(cues(lines, trimStart, trimEnd), false, ".");
}

}  // namespace SubtitleWriter

void ExportDoc::write(const std::filesystem::path& to) const {
    if (url) files::copyAtomically(*url, to);
    else files::writeAtomically(to, text.value_or(""));
}

}  // namespace orvana
