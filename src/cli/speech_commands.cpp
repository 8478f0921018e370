// Commands that listen to speech: languages, transcribe, align.
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"

#include "model/builder.h"
#include "model/line_breaks.h"
#include "model/cuts.h"
#include "model/error.h"
#include "model/speakers.h"
#include "model/subtitles.h"
#include "speech/journal.h"
#include "speech/transcriber.h"
#include "video/pipeline.h"

#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

namespace {

// Makes caption lines from the speech in a video or a project, either from recognised words or
// from a script timed to the sound. transcribe and align both end in captions and differ in
// whether they pass a script. captions checks the options, listens, takes out the filler words and
// groups the rest into lines; a project is then changed through changeProject, while for a plain
// video the lines are only printed or written to files. Speakers come last, because their search
// needs the lines. The stop token is looked at after the long steps.
int languages(const Args& a) {
    if (!a.positional.empty()) throw UsageError{"languages takes no arguments"};
    // The tag comes first on the line, as it is what --language takes.
    for (const auto& l : Transcriber::languages()) std::cout << l.id << '\t' << l.name << '\n';
    return 0;
}

// Captions for a video or project from its speech: recognised, or the
// script's words timed to it.
int captions(const Args& a, const std::optional<std::vector<std::string>>& script) {
    if (a.positional.size() != 1) throw UsageError{"expected one INPUT"};
    // These stay optional, so that an option not given can fall back on the project's own limit,
    // or on the default for a plain video. Reading them here also reports a wrong value before the
    // long listening.
    const auto words = wordsPerLine(a);
    const auto chars = charsPerLine(a);
    const auto language = a.get("--language");
    const auto rules = textRules(a);
    (void)speakerCount(a, "--speakers");  // a wrong count is told before listening
    // Taken before any thread starts, so that every thread inherits it.
    Interrupts interrupts;

    // Decides between the two ways through this function: an input that is no project falls
    // through to the part for video files below.
    if (auto folder = projectFolder(a.positional[0], a)) {
        Project project = loadProject(*folder);
        // The folder's name has to be the id stored in the project, so a copy under another name
        // is refused here, before any listening.
        if (fs::absolute(*folder).lexically_normal().filename() != project.id.text())
            throw Failure{folder->string() + ": not a project folder (its name is not a project id)"};
        // As when the editor opens a project: a language that is not
        // installed gives way to the preferred one.
        const std::string lang =
            language ? *language : Transcriber::preferred(project.languageID, Transcriber::languages());
        // Only recognition gets the path of the journal, the file from which an interrupted
        // transcribe goes on; with a script the path is empty.
        auto found = listen(interrupts, a, *folder / project.videoFile, lang, rules, script,
                            script ? fs::path() : *folder / SpeechJournal::fileName);
        // No result means that listening was stopped, which is an exit status and not an error.
        if (!found) return interrupts.exitStatus();
        // Takes the result apart into the words that make the lines and the fillers, which are
        // kept beside them. found is moved from and must not be read again.
        auto heard = Cuts::splitFillers(std::move(*found));
        // Tested after the split, so a recording with nothing but fillers counts as no speech too.
        // The throw comes before the change, and the project keeps its old captions.
        if (heard.words.empty()) throw CaptionError::noSpeech();
        if (interrupts.token().stop_requested()) return interrupts.exitStatus();
        // The captions go into the project as it is now: what was changed
        // meanwhile (in the window, say) stays; only the lines, the words
        // per line given here and a language that gave way are replaced.
        // Words per line given here become the project's, as choosing them
        // in the editor does, so a later regrouping keeps them.
        const std::string loadedLanguage = project.languageID;
        project = changeProject(*folder, [&](Project& p) {
            // The limits are set before the grouping, which reads them from p. With --words 6 a
            // project set to 4 is grouped by 6 and keeps 6; without the option it is grouped by
            // its present value, even one changed during the listening.
            if (words) p.maxWords = *words;
            if (chars) p.maxChars = *chars;
            // The breaks follow lang, the language that was listened for. It can differ from
            // p.languageID, since a --language given for this run is not stored in the project.
            p.lines = CaptionBuilder::groupReadably(heard.words, lang, p.maxWords, p.maxChars, maxGap, maxDuration);
            p.fillers = heard.fillers;
            // A script's words are the user's own: every line is known.
            p.known.clear();
            // Has to follow the grouping, as it marks the lines p holds at that moment. Known
            // lines are what voice learn works from.
            if (script) p.markAllKnown();
            // The language that was used is stored only if none was asked for and nobody changed
            // it meanwhile. For a project loaded as fr-FR where en-US was preferred, en-US is
            // stored if it still says fr-FR; a de-DE chosen during the listening stays.
            if (!language && p.languageID == loadedLanguage) p.languageID = lang;
            // The old speakers belonged to the lines just replaced. New ones are added only by the
            // search below.
            p.speakers.clear();
            Speakers::normalise(p.speakers, p.lines);
        });
        // The search uses the project as changeProject returned it, with the new lines. Its turns
        // are then applied in a second change, again to the project of that moment.
        if (const auto count = speakerCount(a, "--speakers")) {
            const auto turns = findSpeakers(project, *folder / project.videoFile, *count, interrupts.token());
            if (interrupts.token().stop_requested()) return interrupts.exitStatus();
            project = changeProject(*folder, [&](Project& p) { giveSpeakers(p, turns); });
        }
        // Comes after the speakers, so that the files show the lines as split and named in the
        // project.
        writeSubtitles(a, project);
        return 0;
    }

    const fs::path video = a.positional[0];
    // Also gives the duration, which serves as the end of the range when the captions are written
    // below.
    const auto info = VideoPipeline::info(video);  // a clear error for a file that is no video
    // No journal is passed, as a plain video has no project folder to keep one in.
    auto found = listen(interrupts, a, video, language.value_or(""), rules, script);
    if (!found) return interrupts.exitStatus();
    const auto heard = Cuts::splitFillers(std::move(*found));
    if (heard.words.empty()) throw CaptionError::noSpeech();
    // Without options a line holds at most 4 words, and 0 stands for no limit on characters.
    auto lines = CaptionBuilder::groupReadably(heard.words, language.value_or(""), words.value_or(4),
                                               chars.value_or(0), maxGap, maxDuration);
    std::vector<Speaker> speakers;
    if (const auto count = speakerCount(a, "--speakers")) {
        // A project that is never saved, made because findSpeakers and giveSpeakers work on one.
        // It hides the outer found, which has already been moved from.
        Project found;
        found.lines = std::move(lines);
        const auto turns = findSpeakers(found, video, *count, interrupts.token());
        if (interrupts.token().stop_requested()) return interrupts.exitStatus();
        giveSpeakers(found, turns);
        // Taken back together with the speakers: lines was emptied by the move above, and
        // giveSpeakers may have split some of them.
        lines = std::move(found.lines);
        speakers = std::move(found.speakers);
    }
    // Without a project there is no trim, so the range is the whole video. Names are put into SRT
    // only when speakers were found, and standard output is used only if neither file was asked
    // for.
    if (a.has("--srt") || a.has("--vtt")) writeSubtitles(a, lines, 0, info.duration, speakers, !speakers.empty());
    else std::cout << SubtitleWriter::srt(lines, 0, info.duration, speakers, !speakers.empty());
    return 0;
}

// Passing no script is what selects recognition, and for a project the journal.
int transcribe(const Args& a) { return captions(a, std::nullopt); }

int align(const Args& a) {
    if (!a.has("--script")) throw UsageError{"--script FILE is required"};
    // captions checks this as well; here it comes before the script file is read.
    if (a.positional.size() != 1) throw UsageError{"expected one INPUT"};
    return captions(a, scriptWords(a));
}

}  // namespace

// The list after the handler holds options whose value may be left out. That is how a bare
// --speakers reaches speakerCount as an empty value; align does not list it.
std::vector<Command> speechCommands() {
    return {
        {"languages", "list the languages captions can be made in",
         "Usage: orvana-cli languages\n\n"
         "Prints one line per installed speech language: its tag and its name in your\n"
         "language, separated by a tab, sorted by name.\n",
         {}, {}, languages},
        {"transcribe", "make captions from the speech in a video or project",
         "Usage: orvana-cli transcribe INPUT [--language TAG] [--words N] [--chars C]\n"
         "                             [--library DIR] [--srt FILE] [--vtt FILE]\n"
         "                             [--spelled-numbers] [--vocabulary FILE] [--no-voice]\n"
         "                             [--speakers [N|auto]]\n\n"
         "Listens to the speech in INPUT and makes caption lines of at most N words\n"
         "(1 to 12) and, with --chars, at most C characters (12 to 60; spaces count,\n"
         "a longer word gets a line of its own; --chars off lifts the limit). English\n"
         "lines break where a reader pauses (after a comma, before \"and\" or \"to\",\n"
         "not after \"the\"). English captions write numbers from 10 up, percentages,\n"
         "money, decimals and clock times in digits (\"25%\", \"$4.50\", \"10:30 a.m.\"), and\n"
         "names, places, days and months with their capitals; --spelled-numbers\n"
         "leaves numbers in words as spoken. When you have a voice profile for the\n"
         "language (orvana-cli voice learn), recognition uses it; --no-voice does not.\n\n"
         "--vocabulary FILE: words and names to recognise (people, brands, places,\n"
         "jargon), one entry a line (UTF-8, at most 1000; lines starting with # are\n"
         "skipped), written in the captions exactly as listed (\"Dashwood\",\n"
         "\"Kubernetes cluster\"). Entries that cannot be said in the language are\n"
         "skipped with a note.\n\n"
         "INPUT a video file: prints the captions as SRT, or writes them to the files\n"
         "named with --srt and --vtt. The language is TAG, or en-US; N is 4 unless\n"
         "given.\n\n"
         "--speakers finds who speaks (N of them at most, or as many as are heard;\n"
         "see orvana-cli speakers): lines are split where the voice changes, the\n"
         "SRT of a video begins a line with the speaker's name where it changes, and\n"
         "WebVTT names them.\n\n"
         "INPUT a project folder (or the id of a project in the library): replaces the\n"
         "project's captions and saves it, as \"Make captions\" does, with the project's\n"
         "language and line limits unless given (N and C given are kept as the\n"
         "project's); --srt and --vtt also write the new captions inside the\n"
         "project's trim range.\n\n"
         "Progress goes to standard error. Ctrl-C stops at once and changes nothing.\n"
         "For a project, what has been heard is kept in the project's folder as\n"
         "recognition goes: after Ctrl-C, a crash or a power cut, the next transcribe\n"
         "of the project (or the window) goes on from there, and says so.\n",
         {"--language", "--words", "--chars", "--library", "--srt", "--vtt", "--vocabulary"}, {"--spelled-numbers", "--no-voice"},
         transcribe, {"--speakers"}},
        {"align", "make captions from a script you have, timed to the speech",
         "Usage: orvana-cli align INPUT --script FILE [--language TAG] [--words N]\n"
         "                        [--chars C] [--library DIR] [--srt FILE] [--vtt FILE]\n"
         "                        [--no-voice]\n\n"
         "Times every word of the script in FILE (UTF-8 text: what is said in INPUT)\n"
         "to the speech, keeping the words exactly as written, and makes caption lines\n"
         "of at most N words (1 to 12) and C characters (12 to 60, with --chars) from\n"
         "them. Words that cannot be heard (a\n"
         "sentence the speaker left out) are placed between their neighbours. The\n"
         "timing uses your voice profile for the language when you have one;\n"
         "--no-voice does not.\n\n"
         "INPUT a video file: prints the captions as SRT, or writes them to the files\n"
         "named with --srt and --vtt. The language is TAG, or en-US; N is 4 unless\n"
         "given.\n\n"
         "INPUT a project folder (or the id of a project in the library): replaces the\n"
         "project's captions and saves it, with the project's language and line\n"
         "limits unless given (N and C given are kept as the project's); --srt\n"
         "and --vtt also write the new captions inside the project's trim range. The\n"
         "new lines count as known text for orvana-cli voice learn.\n\n"
         "Progress goes to standard error. Ctrl-C stops at once and changes nothing.\n",
         {"--script", "--language", "--words", "--chars", "--library", "--srt", "--vtt"}, {"--no-voice"}, align},
    };
}

}  // namespace orvana::cli
