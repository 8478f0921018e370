// Commands that read a project and print what the application would show
// or write: inspect, subtitles.
#include "cli/cli.h"
#include "cli/common.h"

#include "model/project.h"
#include "model/subtitles.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

std::optional<std::string> Args::get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

namespace {


int inspect(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PATH"};
    std::cout << projectFileText(loadProject(a.positional[0]));
    return 0;
}

int subtitles(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PATH"};
    auto format = a.get("--format");
    if (!format || (*format != "srt" && *format != "vtt")) throw UsageError{"--format must be srt or vtt"};
    Project p = loadProject(a.positional[0]);
    std::string text = *format == "srt" ? SubtitleWriter::srt(p.lines, p.trimStart, p.trimEnd)
                                        : SubtitleWriter::vtt(p.lines, p.trimStart, p.trimEnd);
    if (auto out = a.get("-o")) writeText(*out, text);
    else std::cout << text;
    return 0;
}

}  // namespace

std::vector<Command> projectCommands() {
    return {
        {"inspect", "print a project as the application reads it",
         "Usage: orvana-cli inspect PATH\n\n"
         "PATH is a project folder or its project.json. Prints the project with every\n"
         "default and limit applied, in the project file format.\n",
         {"--library"}, {}, inspect},
        {"subtitles", "write a project's captions as SRT or WebVTT",
         "Usage: orvana-cli subtitles PATH --format srt|vtt [-o FILE]\n\n"
         "Writes the captions inside the project's trim range, timed from the trim\n"
         "start, to FILE or to standard output.\n",
         {"--format", "-o", "--library"}, {}, subtitles},
    };
}

}  // namespace orvana::cli
