// Who speaks: finding the speakers of a project's lines in its sound, and
// the speakers command.
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/progress.h"

#include "model/project.h"
#include "model/speakers.h"
#include "speech/speaker_search.h"

#include <algorithm>
#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

// Finds who speaks in a project's video and gives the voices to its caption lines. The long search
// in findSpeakers works on a project loaded beforehand and returns turns; giveSpeakers then puts
// them into the project inside changeProject, and tellSpeakers prints the result. transcribe uses
// the same functions. speakerCount returns nothing without the option, 0 when the number is left
// open, and otherwise the count.
std::optional<int> speakerCount(const Args& a, const std::string& option) {
    const auto given = a.get(option);
    if (!given) return std::nullopt;
    // An option without a value and "auto" both give 0. That differs from no option at all:
    // captions searches for speakers on 0 but not on nullopt.
    if (given->empty() || *given == "auto") return 0;
    // Takes a single digit. With a most of 6, "3" gives 3, while "0", "7" and "12" reach the error
    // below. This works only while most is below 10.
    if (given->size() == 1 && (*given)[0] >= '1' && (*given)[0] <= '0' + Speakers::most) return (*given)[0] - '0';
    throw UsageError{option + " takes auto or a count from 1 to " + std::to_string(Speakers::most)};
}

// Leaves the project untouched. A std::exception from the search becomes a Failure, but a stop has
// to be read from the token by the caller, as a list without turns can also mean that no voice was
// found.
std::vector<SpeakerTurn> findSpeakers(const Project& project, const fs::path& video, int count, std::stop_token stop) {
    ProgressReporter progress;
    progress.report("Finding speakers…", 0.0);
    std::vector<SpeakerTurn> found;
    try {
        found = SpeakerSearch::find(video, project.lines, {count}, stop,
                                    [&](double f) { progress.report("Finding speakers…", f); });
    } catch (const std::exception& e) {
        progress.finish();
        throw Failure{std::string("The speakers could not be found: ") + e.what()};
    }
    progress.finish();
    return found;
}

void giveSpeakers(Project& p, const std::vector<SpeakerTurn>& turns) {
    auto assigned = Speakers::assign(p.lines, turns);
    // One voice (or none) leaves the lines as they were.
    if (assigned.speakers.size() < 2) {
        // The list is emptied before normalise gets it, so that the lines are matched to no
        // speakers and not to those of an earlier search.
        p.speakers.clear();
        Speakers::normalise(p.speakers, p.lines);
        return;
    }
    // Lines and speakers are replaced together, since the lines refer to speakers by their place
    // in this list. Lines may have been split, so their number can grow.
    p.lines = std::move(assigned.lines);
    p.speakers = std::move(assigned.speakers);
    p.style.colourBySpeaker = true;
}

// Prints nothing for a project without speakers; the speakers command words that case itself.
void tellSpeakers(const Project& p, std::ostream& out) {
    if (p.speakers.empty()) return;
    const auto turns = Speakers::turns(p.lines);
    out << "Speakers: " << p.speakers.size() << '\n';
    for (std::size_t i = 0; i < p.speakers.size(); ++i) {
        // Makes one pass over the lines for each speaker. A line that belongs to none of them is
        // counted nowhere, so the counts can add up to less than the number of lines.
        const auto lines = std::count_if(p.lines.begin(), p.lines.end(), [&](const CaptionLine& l) {
            return Speakers::of(l, p.speakers) == int(i);
        });
        out << "  " << p.speakers[i].name << ": " << lines << (lines == 1 ? " line" : " lines") << '\n';
    }
    out << "Turns: " << turns.size() << '\n';
    for (const auto& t : turns)
        out << "  " << timeLabel(t.start, true) << "–" << timeLabel(t.end, true) << "  "
            << p.speakers[std::size_t(t.speaker)].name << '\n';
}

namespace {

int speakers(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT"};
    if (a.has("--off") && a.has("--count")) throw UsageError{"--off and --count do not go together"};
    // Without --count the number is left open, the same as with auto.
    const auto count = speakerCount(a, "--count").value_or(0);
    const auto folder = projectFolder(a.positional[0], a);
    if (!folder) throw Failure{a.positional[0] + ": not a project"};
    Interrupts interrupts;
    Project project = loadProject(*folder);
    // Needs no sound. It also turns the colouring off, which giveSpeakers leaves alone when it
    // finds fewer than two voices.
    if (a.has("--off")) {
        project = changeProject(*folder, [](Project& p) {
            p.speakers.clear();
            Speakers::normalise(p.speakers, p.lines);
            p.style.colourBySpeaker = false;
        });
        std::cout << "Speakers: none\n";
        return 0;
    }
    const auto turns = findSpeakers(project, *folder / project.videoFile, count, interrupts.token());
    // Must come before the change: a stopped search may return few turns or none, and giveSpeakers
    // would then clear the speakers the project has.
    if (interrupts.token().stop_requested()) return interrupts.exitStatus();
    // The lines as they are now, which the window may have changed meanwhile.
    project = changeProject(*folder, [&](Project& p) { giveSpeakers(p, turns); });
    if (project.speakers.empty()) std::cout << "Speakers: none (one voice or no speech)\n";
    else tellSpeakers(project, std::cout);
    return 0;
}

}  // namespace

std::vector<Command> speakerCommands() {
    return {
        {"speakers", "find who speaks in a project's captions",
         "Usage: orvana-cli speakers PROJECT [--count N|auto] [--off] [--library DIR]\n\n"
         "Listens to the voices in the project's video where its captions are spoken,\n"
         "gives every line its speaker (a line is split where the voice changes),\n"
         "turns on \"Colour by speaker\" when two or more are found, saves the\n"
         "project and prints the speakers and their turns. The number of speakers\n"
         "is found (1 to 6) unless --count gives the most there are. One voice found\n"
         "leaves the project without speakers. --off removes the speakers from the\n"
         "project instead.\n\n"
         "Progress goes to standard error. Ctrl-C stops at once and changes nothing.\n",
         {"--count", "--library"}, {"--off"}, speakers},
    };
}

}  // namespace orvana::cli
