// Commands that read a project and print what the application would show
// or write: inspect, subtitles.
#include "cli/cli.h"
#include "cli/common.h"

#include "model/confidence.h"
#include "model/project.h"
#include "model/subtitles.h"
#include "render/fonts.h"
#include "video/export.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

// Prints a project in the project file's form, or writes its captions as SRT, WebVTT or ASS text.
// projectCommands lists both commands with their options and handlers; a handler checks its
// arguments, loads the project and sends its result to standard output, or for subtitles to the
// file given with -o. Notes go to standard error, so the output can be piped. Args::get, which the
// other command files use too, returns nothing for an option that was not given, which is not the
// same as one given with an empty value.
std::optional<std::string> Args::get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

namespace {


// The words the recogniser was unsure of, for a person to check: each line
// that has one, with those words marked and their confidence after it.
// Standard error, so that the project's text stays the whole output.
void tellUncertain(const Project& p) {
    // Counted over all lines first, so that a project without doubtful words returns before any
    // heading is printed.
    const int count = WordConfidence::uncertainCount(p.lines);
    if (count == 0) return;
    std::cerr << "Uncertain words: " << count << '\n';
    for (const auto& line : p.lines) {
        // text rebuilds the whole line, sure collects only the doubtful words. A line whose sure
        // is still empty at the end has none and is not printed.
        std::string text, sure;
        for (const auto& w : line.words) {
            if (!text.empty()) text += ' ';
            if (!WordConfidence::uncertain(w)) {
                text += w.text;
                continue;
            }
            // "[himself?]." rather than "[himself.?]": the mark goes on the word.
            const std::size_t bare = w.text.find_last_not_of(".,;:!?\"')") + 1;
            // "himself." gives a bare length of 7, so the full stop is put back after the mark. A
            // word made only of such marks gives npos, and npos + 1 wraps to 0; the whole word is
            // then taken, so "..." becomes "[...?]" and not "[?]...".
            const std::string word = w.text.substr(0, bare == 0 ? w.text.size() : bare);
            text += '[' + word + "?]" + w.text.substr(word.size());
            // Rounded down, so that a word just under the threshold never
            // reads as at it.
            char percent[8];
            // A confidence of 0.699 prints as 69%. Reading *w.confidence relies on uncertain()
            // holding only for words that have a confidence.
            std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(std::floor(*w.confidence * 100)));
            sure += (sure.empty() ? "" : ", ") + word + ' ' + percent;
        }
        if (!sure.empty()) std::cerr << "  " << timeLabel(line.start(), true) << "  " << text << "  (" << sure << ")\n";
    }
}

// Everything printed comes from the one loaded Project, and nothing is written back. Speakers and
// uncertain words follow the project text on the other stream, so redirecting standard output
// gives just the project file's text.
int inspect(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PATH"};
    const Project p = loadProject(a.positional[0]);
    std::cout << projectFileText(p);
    tellSpeakers(p, std::cerr);
    tellUncertain(p);
    return 0;
}

// The subtitle canvas for the project's video; without a readable video,
// that of a 16:9 source, and a note saying so.
Size subtitleCanvas(const Project& p, const fs::path& projectPath) {
    std::error_code ec;
    // With an error code is_directory returns false instead of throwing, and the path is then
    // taken for the project file: "talk/project.json" gives the folder "talk", where the video's
    // relative path starts.
    const fs::path folder = fs::is_directory(projectPath, ec) ? projectPath : projectPath.parent_path();
    const fs::path video = folder / p.videoFile;
    // Stays empty when info throws. The error ends in the catch below, so a missing video costs
    // the exact canvas but not the captions, and the command still succeeds.
    std::optional<VideoPipeline::SourceInfo> source;
    try {
        source = VideoPipeline::info(video);
    } catch (const std::exception& e) {
        std::cerr << "orvana-cli: " << video.string() << ": " << e.what()
                  << "; placing the captions for a 16:9 video\n";
    }
    return VideoPipeline::subtitleCanvas(p, source);
}

// Wrong combinations of options are refused before the project is loaded. Only the ASS branch
// looks at the video and the fonts; SRT and WebVTT need neither.
int subtitles(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PATH"};
    auto format = a.get("--format");
    // The test for a missing option has to come first, as the comparisons after it read the value.
    if (!format || (*format != "srt" && *format != "vtt" && *format != "ass"))
        throw UsageError{"--format must be srt, vtt or ass"};
    const bool wordTimes = a.has("--word-times");
    if (wordTimes && *format != "vtt")
        throw UsageError{"--word-times goes with --format vtt (ASS always carries word times, SRT cannot)"};
    const bool speakerLabels = a.has("--speaker-labels");
    if (speakerLabels && *format != "srt")
        throw UsageError{"--speaker-labels goes with --format srt (WebVTT and ASS always name the speakers)"};
    // Both versions are needed below: p gives the canvas and the font, while out gives the lines,
    // the trim range and the speakers.
    const Project p = loadProject(a.positional[0]);
    // On the output's timeline: the trim less the cuts.
    const Project out = Cuts::asOutput(p);
    std::string text;
    // Lines and trim range must come from the same project. With the trim of p and the lines of
    // out, the times would belong to two different timelines once something has been cut.
    if (*format == "srt") text = SubtitleWriter::srt(out.lines, out.trimStart, out.trimEnd, out.speakers, speakerLabels);
    else if (*format == "vtt")
        text = SubtitleWriter::vtt(out.lines, out.trimStart, out.trimEnd,
                                   wordTimes ? SubtitleWriter::Timing::words : SubtitleWriter::Timing::lines,
                                   out.speakers);
    else {
        FontLibrary fonts;
        text = SubtitleWriter::ass(out, subtitleCanvas(p, a.positional[0]), assFont(fonts, p.style.font));
    }
    // This out is the file name and hides the project of the same name. The text is complete by
    // now, so a failure while making it leaves no file begun here.
    if (auto out = a.get("-o")) writeText(*out, text);
    else std::cout << text;
    return 0;
}

}  // namespace

// The first list of each entry holds options that take a value, the second plain flags. The
// handlers look them up by the same spelling, so a renamed option has to change in both places and
// in the help.
std::vector<Command> projectCommands() {
    return {
        {"inspect", "print a project as the application reads it",
         "Usage: orvana-cli inspect PATH\n\n"
         "PATH is a project folder or its project.json. Prints the project with every\n"
         "default and limit applied, in the project file format. The recognised words\n"
         "that may be wrong follow on standard error: how many, and each line that has\n"
         "one, those words marked \"[word?]\", with how sure the recogniser was.\n",
         {"--library"}, {}, inspect},
        {"subtitles", "write a project's captions as SRT, WebVTT or ASS",
         "Usage: orvana-cli subtitles PATH --format srt|vtt|ass [--word-times]\n"
         "                            [--speaker-labels] [-o FILE]\n\n"
         "Writes the captions inside the project's trim range, timed from the trim\n"
         "start, to FILE or to standard output. In a project with speakers, WebVTT\n"
         "names each cue's speaker in a voice span (<v Name>) and ASS gives each\n"
         "speaker a style of their own and their name.\n\n"
         "  --format ass    an ASS script with the project's font, size, colours and\n"
         "                  position on the exported video's canvas, and karaoke timing,\n"
         "                  so players highlight each word as it is spoken\n"
         "  --word-times    with --format vtt: a timestamp before each word, for\n"
         "                  players that style spoken and coming words apart\n"
         "  --speaker-labels  with --format srt: a cue whose speaker differs from the\n"
         "                  one before begins with the name in capitals, \"ANNA: \"\n",
         {"--format", "-o", "--library"}, {"--word-times", "--speaker-labels"}, subtitles},
    };
}

}  // namespace orvana::cli
