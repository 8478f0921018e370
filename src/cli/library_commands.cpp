// Commands on source videos and the project library: probe, new, list,
// preview-media.
#include "cli/cli.h"
#include "cli/common.h"
#include "cli/interrupt.h"
#include "cli/progress.h"

#include "library/store.h"
#include "model/error.h"
#include "video/pipeline.h"
#include "video/preview_media.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

namespace {

// Gathers the facts with VideoPipeline::info first and prints them after that has succeeded, so a
// file that cannot be read leaves standard output empty.
int probe(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one VIDEO"};
    const std::string& path = a.positional[0];
    VideoPipeline::SourceInfo info;
    try {
        info = VideoPipeline::info(path);
    } catch (const CaptionError&) {
        // Has to come before the runtime_error handler: a CaptionError passes on as it is, while
        // another runtime error becomes a Failure with the path in front.
        throw;
    } catch (const std::runtime_error& e) {
        throw Failure{path + ": " + e.what()};
    }
    const auto& t = info.transform;
    nlohmann::json j = {
        {"duration", info.duration},
        {"naturalSize", {{"width", info.naturalSize.width}, {"height", info.naturalSize.height}}},
        {"transform", {{"a", t.a}, {"b", t.b}, {"c", t.c}, {"d", t.d}, {"tx", t.tx}, {"ty", t.ty}}},
        {"fps", info.fps},
        {"hasAudio", info.hasAudio},
    };
    std::cout << j.dump(2) << "\n";
    return 0;
}

int makeNew(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one VIDEO"};
    fs::path root = libraryRoot(a);
    // Made after the arguments are checked and before the copying starts, so that Ctrl-C during
    // makeProject becomes a stop request on the token instead of ending the process halfway.
    Interrupts interrupts;
    Project p;
    try {
        p = ProjectStore::makeProject(a.positional[0], root, a.has("--move"), a.get("--name"), interrupts.token());
    } catch (const Cancelled&) {  // the half-made project is gone already
        // Nothing has been printed at this point, so a script reading the folder from standard
        // output gets no path, and the status tells which signal came: 130 for SIGINT, 143 for
        // SIGTERM.
        return interrupts.exitStatus();
    }
    std::cout << (root / p.id.text()).string() << "\n";
    return 0;
}

// One line of text whatever the name holds.
std::string oneLine(std::string s) {
    // Replaces one character by one space, so the length stays the same and a name cannot add a
    // column or a row to the tab-separated output of list: a name holding "a", a tab and "b"
    // prints as "a b".
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// Keeps the order in which the store returns the projects. An empty library prints nothing and
// still counts as success.
int list(const Args& a) {
    if (!a.positional.empty()) throw UsageError{"list takes no arguments"};
    ProjectStore store(libraryRoot(a));
    for (const auto& p : store.projects())
        std::cout << p.id.text() << '\t' << oneLine(p.name) << '\t' << timeLabel(p.timeline().length()) << '\t'
                  << p.lines.size() << '\n';
    return 0;
}

// Makes a project's preview media now, as the window makes it in the
// background, and prints where it is.
int previewMedia(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{"expected one PROJECT"};
    const auto folder = projectFolder(a.positional[0], a);
    if (!folder) throw Failure{a.positional[0] + ": not a project folder"};
    const Project p = loadProject(*folder);
    const fs::path video = *folder / p.videoFile;
    const fs::path media = PreviewMedia::folder(PreviewMedia::defaultRoot(), p.id.text());
    Interrupts interrupts;
    {
        // The inner block ends the reporter's life before the path is printed. Its destructor
        // calls finish(), so a bar on the terminal gets its line end first and the path starts on
        // a line of its own.
        ProgressReporter progress;
        try {
            PreviewMedia::make(video, media, interrupts.token(),
                               [&](double f) { progress.report("Preparing smooth playback…", f); });
        } catch (const Cancelled&) {  // the partial copy is gone already
            // The destructor calls finish() once more on the way out. That second call writes
            // nothing, because the first one has reset drawn_.
            progress.finish();
            return interrupts.exitStatus();
        } catch (const CaptionError& e) {
            // This handler stands before the one for std::exception so that the kind of the error
            // can still be read: exportFailed is reported by its payload, the other kinds by
            // message().
            progress.finish();
            throw Failure{video.string() + ": " + (e.kind() == CaptionError::Kind::exportFailed ? e.payload() : e.message())};
        } catch (const std::exception& e) {
            progress.finish();
            throw Failure{video.string() + ": " + e.what()};
        }
    }
    std::cout << PreviewMedia::file(media).string() << "\n";
    return 0;
}

}  // namespace

// Each entry holds the name, summary, usage text, options that take a value, options that are
// plain flags, and the function to run. The parser in main.cpp rejects an option found in neither
// list, so an option a function reads with get() or has() must also be entered here: --name is in
// the first list of new because a value follows it, --move in the second because none does.
std::vector<Command> libraryCommands() {
    return {
        {"probe", "print what a video file holds",
         "Usage: orvana-cli probe VIDEO\n\n"
         "Prints the video's length in seconds, stored picture size, display transform,\n"
         "frame rate and whether it has sound, as JSON.\n",
         {"--library"}, {}, probe},
        {"new", "make a project from a video",
         "Usage: orvana-cli new VIDEO [--name NAME] [--move] [--library DIR]\n\n"
         "Copies VIDEO (or moves it, with --move) into a new project in the library\n"
         "and prints the project's folder. The project is named NAME, or after the\n"
         "video's file name. --library DIR uses DIR as the projects folder instead of\n"
         "the application's own. Ctrl-C while the video is copied stops and leaves no\n"
         "project behind.\n",
         {"--name", "--library"}, {"--move"}, makeNew},
        {"list", "list the projects in the library",
         "Usage: orvana-cli list [--library DIR]\n\n"
         "Prints one line per project, most recently changed first: id, name, length\n"
         "(trimmed, less any cuts) and number of caption lines, separated by tabs.\n",
         {"--library"}, {}, list},
        {"preview-media", "make a project's preview copy for smooth playing now",
         "Usage: orvana-cli preview-media PROJECT [--library DIR]\n\n"
         "Makes the copy of the project's video that the window's preview plays from\n"
         "(pictures only, at most 1280 pixels on the shorter side, quick to seek in),\n"
         "as the window would in the background when the project is opened, and\n"
         "prints where it is kept (under $XDG_CACHE_HOME/Orvana/Preview). Exports and\n"
         "subtitles never use it. Ctrl-C stops and leaves no partial copy.\n",
         {"--library"}, {}, previewMedia},
    };
}

}  // namespace orvana::cli
