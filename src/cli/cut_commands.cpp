// Cutting pauses and filler words out of a project's output: cut, and the
// cuts the caption command makes on request.
#include "cli/cli.h"
#include "cli/common.h"

#include "model/cuts.h"
#include "model/error.h"
#include "speech/pauses.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

std::optional<double> pauseLength(const Args& a, const std::string& option) {
    const auto text = a.get(option);
    if (!text) return std::nullopt;
    double v = 0;
    const char* end = text->data() + text->size();
    const auto r = std::from_chars(text->data(), end, v);
    // from_chars stops at the first character it cannot use, so "0.6s" ends before the end of the
    // text and is refused, as is a leading space or plus sign. "inf" and "nan" do parse, which is
    // why isfinite is needed, and a value too large for a double sets ec.
    if (r.ec != std::errc{} || r.ptr != end || !std::isfinite(v) || !(v > 0))
        throw UsageError{option + " takes a length in seconds above 0, such as 0.6"};
    return v;
}

std::vector<Cut> findCuts(const Project& project, const fs::path& video, std::optional<double> pauses, bool fillers,
                          std::stop_token stop) {
    std::vector<Word> words;
    // The lines are flattened into one list because the pause finder and Cuts::assemble take
    // words, not lines.
    for (const auto& l : project.lines) words.insert(words.end(), l.words.begin(), l.words.end());
    std::vector<Cut> found;
    if (pauses) {
        // Filler words are speech that the captions leave out. They join the heard words even when
        // they are not to be cut, so that the finder knows of an "um" standing between two
        // captioned words.
        std::vector<Word> heard = words;
        heard.insert(heard.end(), project.fillers.begin(), project.fillers.end());
        PauseFinder::Levels levels;
        try {
            levels = PauseFinder::levels(video, project.trimStart, project.trimEnd, std::move(stop));
        } catch (const CaptionError& e) {
            // Only missing sound gets its own wording. Other errors are rethrown with their type
            // intact, so callers can still tell them apart.
            if (e.kind() != CaptionError::Kind::noAudio) throw;
            throw Failure{"This video has no sound, so it has no pauses to remove. Nothing was changed."};
        }
        found = PauseFinder::find(levels, heard, project.trimStart, project.trimEnd, {.longerThan = *pauses});
    }
    // Pauses and fillers are independent: without a pause length found is still empty, and without
    // the fillers flag an empty list takes their place.
    auto cuts = Cuts::assemble(found, fillers ? project.fillers : std::vector<Word>{}, words, project.trimStart,
                               project.trimEnd);
    // cut calls this function before it writes, so a throw here leaves the project file as it was.
    if (auto problem = Cuts::problem(cuts, project.trimStart, project.trimEnd))
        throw Failure{*problem + " Nothing was changed."};
    return cuts;
}

namespace {

void printLengths(const Project& p) {
    const auto t = p.timeline();
    int pauses = 0, fillers = 0;
    // The conditional picks one of the two counters itself, not a copy of its value, so the
    // increment lands in the right one. A cut of a kind other than pause counts as a filler.
    for (const auto& c : p.cuts) (c.kind == CutKind::pause ? pauses : fillers) += 1;
    std::cout << "Length after trimming: " << timeLabel(p.trimEnd - p.trimStart, true) << "\n"
              << "Length after cutting:  " << timeLabel(t.length(), true) << "\n"
              << "Cuts: " << pauses << (pauses == 1 ? " pause, " : " pauses, ") << fillers
              << (fillers == 1 ? " filler word\n" : " filler words\n");
}

int cut(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT"};
    const auto pauses = pauseLength(a, "--pauses");
    const bool fillers = a.has("--fillers"), none = a.has("--none");
    // --none is refused beside the other two because the new cuts replace the old ones anyway,
    // which would leave its meaning unclear.
    if (none && (pauses || fillers)) throw UsageError{"--none goes alone: it takes every cut back"};
    const auto folder = projectFolder(a.positional[0], a);
    if (!folder) throw Failure{a.positional[0] + ": not a project folder"};
    Project project = loadProject(*folder);
    // Without an option the command is a query and returns before anything is written.
    if (!none && !pauses && !fillers) {
        printLengths(project);
        return 0;
    }
    // The note is left out when pauses are asked for as well, since there is still work to do, and
    // when the project has no captions at all.
    if (fillers && project.fillers.empty() && !pauses && !project.lines.empty())
        std::cerr << "orvana-cli: no filler words were heard in this project's captions\n";
    // With --none the list stays empty, and storing it below is what takes the cuts back. The
    // default stop token passed to findCuts can never ask for a stop.
    std::vector<Cut> cuts;
    if (!none) cuts = findCuts(project, *folder / project.videoFile, pauses, fillers, {});
    project = changeProject(*folder, [&](Project& p) {
        // Made for the trim as it was read; a trim changed meanwhile keeps
        // only what still fits it.
        p.cuts = Cuts::normalised(cuts, p.trimStart, p.trimEnd);
    });
    // Prints the project changeProject returned, so the lengths are those of the trim and cuts
    // just written and not of the copy loaded earlier.
    printLengths(project);
    return 0;
}

}  // namespace

// After the help text come the options with a value, then the flags. cut reads the first kind with
// get and the second with has, so a new option belongs in the list that matches how it is read.
std::vector<Command> cutCommands() {
    return {
        {"cut", "remove pauses and filler words from a project's video",
         "Usage: orvana-cli cut PROJECT [--pauses SECONDS] [--fillers] [--none] [--library DIR]\n\n"
         "Sets which stretches of the trimmed video are left out of the output, and\n"
         "prints the length after trimming and after cutting. The captions keep their\n"
         "words; the exported video, its subtitles and the preview leave the cuts out.\n\n"
         "  --pauses SECONDS  remove pauses longer than SECONDS (0.6 is a good start)\n"
         "                    where the sound is quiet between words, keeping 0.15 s\n"
         "                    of each pause next to the speech; without captions the\n"
         "                    sound alone decides\n"
         "  --fillers         remove the filler words (\"um\", \"uh\") heard when the\n"
         "                    captions were made\n"
         "  --none            take every cut back\n\n"
         "The options replace the project's cuts. Without any, prints the lengths and\n"
         "changes nothing. At least 0.5 s must stay; cuts that would leave less are\n"
         "refused and the project is left as it was.\n",
         {"--pauses", "--library"}, {"--fillers", "--none"}, cut},
    };
}

}  // namespace orvana::cli
