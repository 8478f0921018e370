// The voice profile from the command line: learn, status, forget.
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/progress.h"

#include "model/error.h"
#include "speech/voice_learner.h"
#include "speech/voice_profile.h"
#include "video/pipeline.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace orvana::cli {

namespace fs = std::filesystem;

namespace {

// Removes the sound files taken out of the videos however learning ends.
struct Sounds {
    // The recordings name these files by path, so they have to stay until learning is over.
    std::vector<fs::path> files;
    // Runs on a normal return and on an exception alike. The error code keeps remove from
    // throwing, since an exception leaving a destructor would end the program; a file that is
    // already gone is simply passed over.
    ~Sounds() {
        for (const auto& f : files) {
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
};

// Part of a sentence, worded to fit both messages in learn. The two error counts are taken over
// the same held-out words, so the rates before and after the arrow can be compared directly.
std::string measured(const VoiceProfile::Record& r) {
    return "on your own held-out lines, errors " + VoiceProfile::percentText(r.plainErrors, r.heldOutWords) +
           " → " + VoiceProfile::percentText(r.voiceErrors, r.heldOutWords);
}

// Gathers the known lines and the sound of every project first, then learns from all of them in
// one call and words the outcome. A project without its video or without known lines is passed
// over with a note, but an input that is no project ends the command.
int learn(const Args& a) {
    if (a.positional.empty()) throw UsageError{"expected at least one PROJECT"};
    Interrupts interrupts;
    std::vector<VoiceLearner::Recording> recordings;
    // Declared outside the try block, so the files outlast the learning and are still removed on
    // each way out of the function.
    Sounds sounds;
    std::optional<std::string> language = a.get("--language");
    ProgressReporter progress;
    try {
        for (const auto& input : a.positional) {
            const auto folder = projectFolder(input, a);
            if (!folder) throw Failure{input + ": not a project (a project folder, or the id of one in the library)"};
            const Project project = loadProject(*folder);
            const fs::path video = *folder / project.videoFile;
            std::error_code ec;
            // The error code makes a missing or unreadable file give false instead of an
            // exception, so one lost video does not end the run for the other projects.
            if (!fs::is_regular_file(video, ec)) {
                // Ends the bar before the note, as both go to standard error and the note would
                // otherwise continue the bar's line.
                progress.finish();
                std::cerr << "orvana-cli: " << project.name << " (" << folder->string()
                          << "): its video is gone; its lines are left out\n";
                continue;
            }
            // Without --language the first project that has both a video and a language decides,
            // even if none of its lines turn out to be known. Later projects do not change it.
            if (!language && !project.languageID.empty()) language = project.languageID;
            // A duration of 0 would give a range from 0 to 0 and shut out the lines; with infinity
            // the range has no end.
            const double end = project.duration > 0 ? project.duration : std::numeric_limits<double>::infinity();
            // Only the lines whose words are known: typed over or confirmed
            // in the editor, made from a script, or exported.
            auto lines = VoiceLearner::knownLines(project.knownLines(), 0, end);
            // Tested before the sound is extracted, so that no time goes into a video with nothing
            // to learn from.
            if (lines.empty()) {
                progress.finish();
                std::cerr << "orvana-cli: " << project.name << " (" << folder->string()
                          << "): no line is known to be right yet (correct or confirm its captions, use a script, "
                             "or export it)\n";
                continue;
            }
            // No fraction is given, since extractAudio is not handed anything to report its
            // progress with.
            progress.report("Getting the sound from " + project.name + "…", std::nullopt);
            // Stored as soon as it is returned, which makes Sounds responsible for removing the
            // file. The next line relies on back() being this project's file.
            sounds.files.push_back(VideoPipeline::extractAudio(video, interrupts.token()));
            recordings.push_back({sounds.files.back(), std::move(lines)});
        }
        // Hides the status command below within this function. It passes the learner's reports on
        // to the same bar the extraction used.
        const auto status = [&](const std::string& text, std::optional<double> f) { progress.report(text, f); };
        VoiceLearner::Options options;
        // The default in Options stays unless --minimum-speech was given.
        if (const auto least = pauseLength(a, "--minimum-speech")) options.minimumSeconds = *least;
        const auto outcome = VoiceLearner::learn(recordings, language.value_or(""), VoiceProfile::standardFolder(),
                                                 status, interrupts.token(), options);
        progress.finish();
        const auto& r = outcome.record;
        // amountText takes milliseconds: 125.4 known seconds are passed as 125400. This amount is
        // told whether or not a profile is kept.
        std::cout << "Found " << VoiceProfile::amountText(std::llround(outcome.knownSeconds * 1000))
                  << " of known speech";
        if (outcome.leftOut > 0)
            std::cout << "; " << outcome.leftOut << (outcome.leftOut == 1 ? " line was" : " lines were")
                      << " left out, as " << (outcome.leftOut == 1 ? "its" : "their")
                      << " words did not match the sound";
        std::cout << ".\n";
        // Three outcomes: a new profile was kept, the present one stays and the learner supplies
        // the words for that, or the adapted model was no better than the plain one. All of them
        // return 0, as not keeping a model is a result and not a failure.
        if (outcome.kept)
            std::cout << "Learned your voice from " << VoiceProfile::amountText(r.milliseconds) << " of speech; "
                      << measured(r) << ".\n";
        else if (const auto current = VoiceLearner::keptCurrentText(outcome))
            std::cout << *current << "\n";
        else
            std::cout << "Your voice was not learned: the adapted model was no better " << measured(r)
                      << ". Recognition stays as it was.\n";
        return 0;
    } catch (const Cancelled&) {
        // Here a stop arrives as an exception, while reframe and speakers look at the token after
        // their search.
        progress.finish();
        return interrupts.exitStatus();
    } catch (const VoiceLearner::NotEnoughSpeech& e) {
        // Only this error is reworded as a Failure. Others pass through, with the bar ended and
        // the sound files removed by their destructors.
        progress.finish();
        throw Failure{e.what()};
    }
}

int status(const Args& a) {
    if (!a.positional.empty()) throw UsageError{"status takes no arguments"};
    const auto found = VoiceProfile::read(VoiceProfile::standardFolder());
    // Tells three cases apart: a profile that was read, no profile but a note from the reader, and
    // neither. None of them is an error.
    if (found.profile) {
        const auto& r = found.profile->record;
        // A method other than "map" or "bias" is shown as plain MLLR, so a new method needs its
        // own wording here.
        std::cout << VoiceProfile::summary(r) << "\n"
                  << "Language: " << r.language << "; adaptation: " << (r.method == "map" ? "MAP" : r.method == "bias" ? "MLLR, shift only" : "MLLR") << "\n"
                  << "Folder: " << found.profile->folder.string() << "\n";
    } else if (!found.note.empty()) {
        std::cout << found.note << "\n";
    } else {
        std::cout << "No voice profile: recognition uses the plain model.\n";
    }
    return 0;
}

int forget(const Args& a) {
    if (!a.positional.empty()) throw UsageError{"forget takes no arguments"};
    try {
        // forget returns whether there was something to remove; a second call only says that there
        // was no profile and still succeeds.
        if (VoiceProfile::forget(VoiceProfile::standardFolder())) std::cout << "Your voice profile is gone.\n";
        else std::cout << "There was no voice profile.\n";
    } catch (const fs::filesystem_error& e) {
        // The code's message gives just the system's reason, without the paths that what() may
        // add.
        throw Failure{"cannot remove the voice profile: " + e.code().message()};
    }
    return 0;
}

// Passes the call on by its first word. That word is taken off a copy of the arguments, so "voice
// learn A B" reaches learn with A and B alone, while the options go along unchanged.
int voice(const Args& a) {
    if (a.positional.empty()) throw UsageError{"expected learn, status or forget"};
    Args rest = a;
    // Copied before the erase, since a reference to the first element would afterwards name the
    // next argument or nothing.
    const std::string what = rest.positional.front();
    rest.positional.erase(rest.positional.begin());
    if (what == "learn") return learn(rest);
    if (what == "status") return status(rest);
    if (what == "forget") return forget(rest);
    throw UsageError{"unknown voice command '" + what + "'"};
}

}  // namespace

// A single table entry serves all three subcommands, so they share one list of options. status and
// forget check only that no further arguments follow.
std::vector<Command> voiceCommands() {
    return {
        {"voice", "learn your voice for better recognition, or forget it",
         "Usage: orvana-cli voice learn PROJECT... [--language TAG] [--library DIR]\n"
         "                                  [--minimum-speech SECONDS]\n"
         "       orvana-cli voice status\n"
         "       orvana-cli voice forget\n\n"
         "learn: adapts the speech model to the voice in the projects (folders, or ids\n"
         "of projects in the library), from their known lines: lines typed over or\n"
         "confirmed in the editor, lines made from a script, and every line of a\n"
         "project that was exported. Lines whose words do not match the sound are\n"
         "left out. At least 2 minutes of known speech are needed (SECONDS with\n"
         "--minimum-speech, to measure how learning fares with less). Less than a\n"
         "minute gets only a shift of the model's means; more, MLLR and MAP. A tenth\n"
         "of the lines is held out and recognised with and without each adapted model;\n"
         "the voice profile is kept only when one makes fewer errors, and fewer than\n"
         "the profile you have, measured on the same lines. A project whose\n"
         "video is gone is left out. The language is TAG, or the first project's.\n"
         "Progress goes to standard error; Ctrl-C stops and leaves the old profile as\n"
         "it was.\n\n"
         "status: says what the profile was learned from and how it measured.\n\n"
         "forget: removes the profile; recognition goes back to the plain model.\n\n"
         "The profile is kept in $XDG_DATA_HOME/Orvana/Voices (~/.local/share/...).\n"
         "transcribe, align and caption use it; give them --no-voice to do without.\n",
         {"--language", "--library", "--minimum-speech"}, {}, voice},
    };
}

}  // namespace orvana::cli
