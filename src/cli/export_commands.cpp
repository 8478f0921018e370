// Commands that make pictures and videos: frame, export, and caption (the
// whole job, from a video file to a captioned video, in one command).
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/progress.h"

#include "library/store.h"
#include "model/builder.h"
#include "model/line_breaks.h"
#include "model/cuts.h"
#include "model/error.h"
#include "model/text.h"
#include "render/fonts.h"
#include "speech/transcriber.h"
#include "video/export.h"

#include <cairo.h>

#include <cmath>
#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

namespace {

// Matches the option's text exactly, case included, against rawText of each value in `all`.
// Without the option the caller's `current` comes back, so a project keeps its own setting. A
// wrong value is answered with the accepted names joined by bars, for --codec something like
// "--codec must be one of h264|hevc".
template <class E, std::size_t N>
E choice(const Args& a, const std::string& option, const std::array<E, N>& all, E current) {
    auto text = a.get(option);
    if (!text) return current;
    for (E e : all)
        if (rawText(e) == *text) return e;
    std::string names;
    for (E e : all) {
        if (!names.empty()) names += '|';
        names += rawText(e);
    }
    throw UsageError{option + " must be one of " + names};
}

// Reads the whole text as one finite number. The sign is not checked here, so a caller that needs
// a range tests it afterwards.
double number(const std::string& text, const std::string& option) {
    std::size_t used = 0;
    double v = 0;
    try {
        // stod stops at the first character it cannot use and stores how many it read. For "1.5s"
        // that is 3 of 4 characters, so the length test below refuses it.
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod also accepts "inf" and "nan", which would slip past later range tests; isfinite keeps
    // them out.
    if (used != text.size() || !std::isfinite(v)) throw UsageError{option + " needs a number of seconds"};
    return v;
}

// The project in a folder (or named by id), and the folder.
std::pair<Project, fs::path> openProject(const std::string& input, const Args& a) {
    // An existing file, such as a video, gives nothing here: these commands work on projects only.
    auto folder = projectFolder(input, a);
    if (!folder) throw Failure{input + ": not a project folder"};
    return {loadProject(*folder), *folder};
}

// The project's present values are the fallbacks, so only options that were given change it.
// Nothing is written here: `export` overrides for one run, while `caption` saves the project
// afterwards.
void applyOutput(const Args& a, Project& p) {
    p.quality = choice(a, "--quality", allQualities, p.quality);
    p.codec = choice(a, "--codec", allCodecs, p.codec);
}

// Exports with a progress bar; false when Ctrl-C stopped it (no file is
// left then).
bool exportWithProgress(const Interrupts& interrupts, const Project& p, const fs::path& video, const fs::path& to) {
    // Both ways out call finish() before returning, so whatever the caller prints next starts on a
    // fresh line. Errors other than Cancelled pass through, and the reporter's destructor ends the
    // line for them.
    ProgressReporter progress;
    try {
        VideoPipeline::exportVideo(
            p, video, to, [&](double f) { progress.report("Making a video with captions…", f); },
            interrupts.token());
    } catch (const Cancelled&) {
        progress.finish();
        return false;
    }
    progress.finish();
    // A stop can be asked for without Cancelled being thrown, so the token is asked once more and
    // such a run counts as stopped too.
    return !interrupts.token().stop_requested();
}

// Exports from the project's folder with the overrides held in memory only; project.json is not
// rewritten.
int exportProject(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT_DIR"};
    auto out = a.get("-o");
    if (!out) throw UsageError{"-o OUT.mp4 is required"};
    auto [project, folder] = openProject(a.positional[0], a);
    applyOutput(a, project);
    // Made before the export starts, since only threads started after it have the signals blocked.
    Interrupts interrupts;
    if (!exportWithProgress(interrupts, project, folder / project.videoFile, *out)) return interrupts.exitStatus();
    return 0;
}

// Composes one picture in memory and has cairo write it as a PNG. The arguments are checked before
// the project is opened.
int frame(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT_DIR"};
    auto out = a.get("-o");
    auto time = a.get("--time");
    if (!out || !time) throw UsageError{"--time SECONDS and -o FRAME.png are required"};
    const double t = number(*time, "--time");
    double shortSide = 720;
    if (auto s = a.get("--short-side")) {
        shortSide = number(*s, "--short-side");
        // Both ends are allowed: 2 and 8192 pass, 1.9 and 8193 do not.
        if (shortSide < 2 || shortSide > 8192) throw UsageError{"--short-side must be from 2 to 8192"};
    }
    auto [project, folder] = openProject(a.positional[0], a);
    PixelBuffer picture = VideoPipeline::composeFrame(project, folder / project.videoFile, t, shortSide);
    // The surface borrows the pixels rather than copying them, so `picture` must outlive it. The
    // last argument is the row length in bytes, 4 per ARGB32 pixel, so rows must lie in the buffer
    // without padding: a picture 720 wide has rows of 2880 bytes.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, picture.width, picture.height, picture.width * 4);
    // A surface cairo could not create is still a valid object carrying an error, and writing it
    // returns that error, so this one status covers both steps.
    cairo_status_t status = cairo_surface_write_to_png(surface, out->c_str());
    // Destroyed before the status is tested, so the throw below does not leak it.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw Failure{"cannot write " + *out + ": " + cairo_status_to_string(status)};
    return 0;
}

// START:END in seconds; either side may be empty ("5:" or ":20").
std::pair<double, double> trimRange(const std::string& text, double duration) {
    // Splits at the first colon. With a duration of 60, "5:" gives 5 to 60, ":20" gives 0 to 20
    // and ":" the whole video. In "1:2:3" the second half is "2:3", which number() refuses. The
    // order and bounds of the two values are not checked here; `caption` calls clampTrim() for
    // that.
    auto colon = text.find(':');
    if (colon == std::string::npos) throw UsageError{"--trim must be START:END in seconds"};
    std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    return {a.empty() ? 0 : number(a, "--trim"), b.empty() ? duration : number(b, "--trim")};
}

// The style's font for --font: a built-in id, or an installed family by
// name (any case; "Family:style=Bold" picks a style of it). Throws Failure
// with the closest installed families for any other name.
std::optional<std::string> fontChoice(const Args& a) {
    // Built-in ids are tried first and must match exactly, so an id wins over an installed family
    // of the same name.
    const auto given = a.get("--font");
    if (!given) return std::nullopt;
    for (const auto& f : CaptionFont::all())
        if (f.id == *given) return f.id;
    // Without a colon `colon` is npos, and substr(0, npos) is the whole text, so a plain name
    // needs no case of its own.
    const auto colon = given->find(':');
    const std::string name = given->substr(0, colon);
    // From here on the catalogue's `*family` is used instead of the typed name, so what goes into
    // the style does not depend on how the user typed it.
    if (auto family = FontCatalog::family(name)) {
        if (colon == std::string::npos) return *family;
        // "Family:style=Style" names one of its styles, as the window's font
        // list stores it; a style the family lacks is refused, not guessed.
        const std::string rest = given->substr(colon);
        const std::string prefix = ":style=";
        // Only a lone ":style=" part is checked against the family's styles. Any other suffix, or
        // one with a second colon, is appended to the family unchanged.
        if (rest.rfind(prefix, 0) != 0 || rest.find(':', 1) != std::string::npos) return *family + rest;
        // Both sides are lowercased for the comparison only; the style returned is spelled as the
        // catalogue has it. "some family:style=bold" becomes "Some Family:style=Bold" if those are
        // the listed spellings.
        const std::string wanted = text::lowercaseAscii(rest.substr(prefix.size()));
        const auto styles = FontCatalog::styles(*family);
        for (const auto& style : styles)
            if (text::lowercaseAscii(style) == wanted) return *family + prefix + style;
        std::string message = "\"" + *family + "\" has no style \"" + rest.substr(prefix.size()) + "\"";
        // The lead-in text is added with the first entry, so a family with no listed styles gives
        // a message that simply ends after the style's name.
        for (std::size_t k = 0; k < styles.size(); ++k) message += (k == 0 ? "; its styles: " : ", ") + styles[k];
        throw Failure{message};
    }
    std::string message = "no font family named \"" + name + "\" is installed";
    const auto close = FontCatalog::closest(name, 5);
    for (std::size_t k = 0; k < close.size(); ++k) message += (k == 0 ? "; the closest: " : ", ") + close[k];
    throw Failure{message + "\n(orvana-cli fonts lists them all)"};
}

int fonts(const Args& a) {
    if (!a.positional.empty()) throw UsageError{"fonts takes no arguments"};
    for (const auto& f : CaptionFont::all()) std::cout << f.id << '\t' << f.title << '\n';
    for (const auto& family : FontCatalog::families()) std::cout << family << '\n';
    return 0;
}

// Runs the whole job in stages: copy the video into a new project, save the settings, listen,
// build the lines, then the optional speakers, cuts and camera path, and last the export and
// subtitles. Each stage after listening goes through changeProject() and carries on with the
// project it returns, so the next stage works on what is on disk. Ctrl-C during a stage discards
// the project, while an error from listening onwards leaves it in the library.
int caption(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one VIDEO"};
    auto out = a.get("-o");
    if (!out) throw UsageError{"-o OUT.mp4 is required"};
    // The options down to --style are read before anything is copied, so a mistake in one of them
    // costs no time and leaves no folder to remove.
    const auto words = wordsPerLine(a);
    const auto chars = charsPerLine(a);
    const auto script = scriptWords(a);
    const auto rules = textRules(a);  // a word list refused leaves nothing made
    const auto font = fontChoice(a);   // as does a font that is not installed
    const auto removePauses = pauseLength(a, "--remove-pauses");
    const auto speakers = speakerCount(a, "--speakers");
    const bool removeFillers = a.has("--remove-fillers");
    const StyleKind kind = choice(a, "--style", allStyleKinds, StyleKind::karaoke);
    const fs::path video = a.positional[0];
    const fs::path root = libraryRoot(a);
    // Has to exist before the copying starts, because its token is what lets Ctrl-C stop that step
    // and the later ones.
    Interrupts interrupts;

    ProgressReporter copying;
    // No fraction is given, so the text is shown without a bar or percentage.
    copying.report("Copying the video…", std::nullopt);
    Project project;
    try {
        project = ProjectStore::makeProject(video, root, false, std::nullopt, interrupts.token());
    } catch (const Cancelled&) {  // the half-made project is gone already
        copying.finish();
        return interrupts.exitStatus();
    }
    copying.finish();
    const fs::path folder = root / project.id.text();
    // A stopped or failed job leaves no half-made project behind; a project
    // whose captions could not be made is kept, to be finished by hand.
    auto discard = [&] {
        // The error_code form of remove_all reports failure without throwing, so a folder that
        // cannot be removed does not replace the error or exit status already on its way.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    };

    try {
        // The preset comes first and the font after it, so a font asked for with --font stands
        // whatever font the preset leaves in the style.
        project.style = CaptionStyle::preset(kind, project.style);
        if (font) project.style.font = *font;
        // --aspect, --fill, --quality, --codec and --trim are only checked here, after the copy. A
        // wrong value throws UsageError, and the catch below removes the project that was just
        // made.
        project.aspect = choice(a, "--aspect", allAspects, project.aspect);
        project.fill = choice(a, "--fill", allFillModes, project.fill);
        applyOutput(a, project);
        if (words) project.maxWords = *words;
        // This tests whether the option was given, not its value: "--chars off" holds 0 and must
        // still be stored.
        if (chars) project.maxChars = *chars;
        if (auto trim = a.get("--trim")) {
            std::tie(project.trimStart, project.trimEnd) = trimRange(*trim, project.duration);
            // Has to follow the assignment above, since trimRange() passes on whatever numbers
            // were typed.
            project.clampTrim();
        }
        // The argument of value_or is worked out even when --language is given, so the list of
        // languages is asked for either way.
        project.languageID = a.get("--language").value_or(Transcriber::preferred("", Transcriber::languages()));
        // The first save with these settings. changeProject() below reads this file back, and it
        // is what remains to be finished by hand if listening fails.
        saveProject(folder, project);
    } catch (...) {
        // Rethrown with its type intact, so a UsageError still reaches main as one and is answered
        // with the usage text and status 2.
        discard();
        throw;
    }
    // Nothing in the block above looks at the token, so a Ctrl-C during it is noticed here, before
    // the long listening begins.
    if (interrupts.token().stop_requested()) {
        discard();
        return interrupts.exitStatus();
    }

    // The later stages read the project's own video file, not the path given on the command line.
    const fs::path copy = folder / project.videoFile;
    std::optional<std::vector<Word>> found;
    try {
        found = listen(interrupts, a, copy, project.languageID, rules, script);
    } catch (const std::exception& e) {
        // The folder is named because the project stays: its settings are saved and only the
        // captions are lacking.
        throw Failure{std::string(e.what()) + "\nThe project is kept in the library: " + folder.string()};
    }
    // An empty result means cancelled, not silence; silence is the empty word list tested further
    // down.
    if (!found) {
        discard();
        return interrupts.exitStatus();
    }
    // `found` is moved from and must not be used after this. Emptiness is tested once the fillers
    // are apart, so a video in which only filler words were heard counts as having no speech.
    auto heard = Cuts::splitFillers(std::move(*found));
    if (heard.words.empty())
        throw Failure{CaptionError::noSpeech().message() + "\nThe project is kept in the library: " + folder.string()};
    // Listening takes a while, and the project is in the library meanwhile,
    // where the window may have changed it: the lines go into it as it is now.
    const std::string heardIn = project.languageID;
    // The limits come from `p`, the project as just read, so a change made meanwhile to words or
    // characters per line is respected. The language is `heardIn`, the one the words were
    // recognised in, even if the project's has been changed since.
    project = changeProject(folder, [&](Project& p) {
        p.lines = CaptionBuilder::groupReadably(heard.words, heardIn, p.maxWords, p.maxChars, maxGap, maxDuration);
        p.fillers = heard.fillers;
        // Cleared before markAllKnown(); the other way round would undo the script's marks.
        p.known.clear();
        if (script) p.markAllKnown();  // a script's words are the user's own
    });
    // Tests that the option was given: "auto" is held as 0 and still asks for a search. It has to
    // come after the lines are stored, because speakers are looked for in the project's lines.
    if (speakers) {
        std::vector<SpeakerTurn> turns;
        try {
            turns = findSpeakers(project, copy, *speakers, interrupts.token());
        } catch (const Failure& f) {
            throw Failure{f.message + "\nThe project is kept in the library: " + folder.string()};
        }
        // A stopped search returns no turns instead of throwing. Without this test those empty
        // turns would be stored as a project without speakers.
        if (interrupts.token().stop_requested()) {
            discard();
            return interrupts.exitStatus();
        }
        project = changeProject(folder, [&](Project& p) { giveSpeakers(p, turns); });
    }
    // Either option alone is enough; without --remove-pauses the empty optional makes findCuts()
    // look for fillers only. Those come from the project, so the lines and fillers must be stored
    // by now.
    if (removePauses || removeFillers) {
        std::vector<Cut> cuts;
        try {
            cuts = findCuts(project, copy, removePauses, removeFillers, interrupts.token());
        } catch (const Failure& f) {
            // Unlike the speaker and face searches, findCuts() throws Cancelled when stopped,
            // hence two catches here and no token test afterwards.
            throw Failure{f.message + "\nThe project is kept in the library: " + folder.string()};
        } catch (const Cancelled&) {
            discard();
            return interrupts.exitStatus();
        }
        // Fitted to the trim of the project as just read, which may differ from the trim the cuts
        // were found with.
        project = changeProject(folder, [&](Project& p) { p.cuts = Cuts::normalised(cuts, p.trimStart, p.trimEnd); });
    }

    // The faces are followed whatever --fill says, so the path is stored even for a project that
    // does not crop.
    if (a.has("--follow-faces")) {
        CameraPath path;
        try {
            path = followFaces(project, copy, interrupts.token());
        } catch (const Failure& f) {
            throw Failure{f.message + "\nThe project is kept in the library: " + folder.string()};
        }
        // A stopped search gives a path with its rest centred, which looks like a finished one, so
        // the token decides before it is saved.
        if (interrupts.token().stop_requested()) {
            discard();
            return interrupts.exitStatus();
        }
        project = changeProject(folder, [&](Project& p) { p.camera = path; });
    }

    // Only a stop discards the project here. An error in the export passes through and leaves it
    // complete in the library, ready to be exported again.
    if (!exportWithProgress(interrupts, project, copy, *out)) {
        discard();
        return interrupts.exitStatus();
    }
    // Written only once the video is finished, so a stopped or failed export makes no subtitle
    // files.
    writeSubtitles(a, project);
    // The folder is the only thing this command prints to standard output, so a script can capture
    // it as it stands.
    std::cout << folder.string() << "\n";
    return 0;
}

}  // namespace

// Each entry holds the name, summary, usage text, options that need a value, plain flags and the
// function to run; a last list, used by `caption` for --speakers, holds options whose value may be
// left out. The parser in main refuses an option that is in none of the lists, so a new one must
// be added there as well as to the usage text.
std::vector<Command> exportCommands() {
    return {
        {"fonts", "list the fonts captions can be drawn with",
         "Usage: orvana-cli fonts\n\n"
         "Prints the built-in fonts (their id and name, separated by a tab), then every\n"
         "font family installed for you, one a line, sorted by name. Either can be given\n"
         "to --font; a family may name one of its styles as \"Family:style=Bold\".\n",
         {}, {}, fonts},
        {"export", "write a project's video with its captions drawn in",
         "Usage: orvana-cli export PROJECT_DIR -o OUT.mp4 [--quality hd|uhd] [--codec h264|hevc]\n"
         "                         [--library DIR]\n\n"
         "Writes the project's trimmed video with burned-in captions as an MP4, in the\n"
         "project's output shape, size and codec unless overridden. An existing OUT is\n"
         "replaced. Progress goes to standard error; Ctrl-C stops and leaves no file.\n",
         {"-o", "--quality", "--codec", "--library"}, {}, exportProject},
        {"frame", "write one composed frame of a project as a PNG",
         "Usage: orvana-cli frame PROJECT_DIR --time SECONDS -o FRAME.png [--short-side N]\n"
         "                        [--library DIR]\n\n"
         "Writes the picture an export shows SECONDS into the video it makes (the\n"
         "trimmed video less its cuts), on the project's canvas with a shorter side of\n"
         "N pixels (720 unless given, the preview's size).\n",
         {"--time", "-o", "--short-side", "--library"}, {}, frame},
        {"caption", "caption a video in one go: project, captions, export",
         "Usage: orvana-cli caption VIDEO -o OUT.mp4 [--language TAG] [--words N] [--chars C]\n"
         "         [--script FILE] [--style KIND] [--font FONT]\n"
         "         [--aspect original|vertical|square|portrait|wide]\n"
         "         [--fill fit|fill|blur] [--quality hd|uhd] [--codec h264|hevc]\n"
         "         [--trim START:END] [--srt FILE] [--vtt FILE] [--library DIR]\n"
         "         [--spelled-numbers] [--vocabulary FILE] [--no-voice]\n"
         "         [--remove-pauses SECONDS] [--remove-fillers] [--follow-faces]\n"
         "         [--speakers [N|auto]]\n\n"
         "Makes a project from VIDEO in the library, makes captions from its speech\n"
         "(N words per line, 4 unless given; at most C characters per line, 12 to 60,\n"
         "when given), applies the style preset KIND (karaoke unless given:\n"
         "karaoke, pop, boxed, outline, gradient, lowerThird, typewriter,\n"
         "bigWord) and the output settings, writes the captioned video to OUT and the\n"
         "subtitle files if asked, and prints the project's folder, so the project can\n"
         "be opened and polished later. FONT is a built-in font's id or an installed\n"
         "family (see orvana-cli fonts). With --script, the captions are the words of\n"
         "the script in FILE timed to the speech (see orvana-cli align) instead of the\n"
         "words recognised. Recognised numbers are written in digits as by\n"
         "orvana-cli transcribe, or left in words with --spelled-numbers; --vocabulary\n"
         "names words and names to recognise, as for orvana-cli transcribe. Recognition\n"
         "and timing use your voice profile when you have one, unless --no-voice is given.\n"
         "--remove-pauses and --remove-fillers leave pauses longer than SECONDS and\n"
         "the filler words heard out of the video and its subtitles (see orvana-cli\n"
         "cut). --follow-faces makes a Fill crop keep the speaker's face in frame\n"
         "(see orvana-cli reframe). --speakers finds who speaks (N of them at most,\n"
         "or as many as are heard) and colours each speaker's lines (see orvana-cli\n"
         "speakers); the WebVTT file names them.\n\n"
         "Progress goes to standard error. Ctrl-C stops at once and leaves nothing\n"
         "behind, neither the project nor a partial video.\n",
         {"-o", "--language", "--words", "--chars", "--script", "--style", "--font", "--aspect", "--fill", "--quality", "--codec",
          "--trim", "--srt", "--vtt", "--library", "--vocabulary", "--remove-pauses"},
         {"--spelled-numbers", "--no-voice", "--remove-fillers", "--follow-faces"}, caption, {"--speakers"}},
    };
}

}  // namespace orvana::cli
