// Pieces several commands share: where the library is, which project a
// command means, how many words per line, writing subtitle files, and
// listening to a video with progress and Ctrl-C.
#pragma once

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "model/caption.h"
#include "model/project.h"
#include "speech/readable.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana::cli {

// Every caller of the line builder uses the same pause and length limits.
inline constexpr double maxGap = 0.7;
inline constexpr double maxDuration = 3.0;

// --library DIR, or the default projects folder.
[[nodiscard]] std::filesystem::path libraryRoot(const Args& a);

// The project folder INPUT names: a folder, or the id of a project in the
// library; nothing when INPUT is an existing file. Throws Failure when it
// names nothing.
[[nodiscard]] std::optional<std::filesystem::path> projectFolder(const std::string& input, const Args& a);

// --words N (1 to 12), or nothing. Throws UsageError for other values.
[[nodiscard]] std::optional<int> wordsPerLine(const Args& a);
// --chars N (12 to 60), 0 for --chars off, or nothing. Throws UsageError
// for other values.
[[nodiscard]] std::optional<int> charsPerLine(const Args& a);

// A project folder or its project.json, read as the application reads it;
// a folder named by a UUID gives the project its id. Throws Failure naming
// the file.
[[nodiscard]] Project loadProject(const std::filesystem::path& path);

// Writes the project into its folder as the application saves it, stamped
// with the time of saving. Throws Failure when it cannot be written (the
// file that was there stays whole).
void saveProject(const std::filesystem::path& folder, Project project);

// Changes the project in its folder as it is on disk now (another program,
// the window, may have changed it since it was loaded): `change` edits the
// value read just before writing. Throws Failure with the reason when it
// cannot be read or written (the file that was there stays whole).
Project changeProject(const std::filesystem::path& folder, const std::function<void(Project&)>& change);

// Writes a text file as a saved document is written. Throws Failure.
void writeText(const std::filesystem::path& to, const std::string& text);

// Writes the files named by --srt and --vtt. Throws Failure.
// WebVTT names the lines' `speakers` in voice spans; SRT only with
// `speakerLabels` ("NAME: " where the speaker changes).
void writeSubtitles(const Args& a, const std::vector<CaptionLine>& lines, double trimStart, double trimEnd,
                    const std::vector<Speaker>& speakers = {}, bool speakerLabels = false);
// The same for a project, on its output's timeline (the trim less the cuts).
void writeSubtitles(const Args& a, const Project& project);

// The seconds an option gives (--pauses 0.6), or nothing when it is not
// given. Read the same in every locale. Throws UsageError for anything but
// a finite number above 0.
[[nodiscard]] std::optional<double> pauseLength(const Args& a, const std::string& option);

// The cuts for a project: pauses longer than `pauses` seconds (none when
// not given) found in the video's sound and the captions' words, and the
// filler words heard when `fillers`, fitted together (Cuts::assemble).
// Throws Failure for a video without sound (when pauses are asked for) and
// for cuts that would leave too little (Cuts::problem); Cancelled when
// stopped.
[[nodiscard]] std::vector<Cut> findCuts(const Project& project, const std::filesystem::path& video,
                                        std::optional<double> pauses, bool fillers, std::stop_token stop);

// The camera path of a project's trimmed video, found in its pictures,
// with a progress bar on standard error. Throws Failure when the faces
// cannot be looked for; a stop ends it early with the rest centred.
[[nodiscard]] CameraPath followFaces(const Project& project, const std::filesystem::path& video,
                                     std::stop_token stop);

// --count N / --speakers N as a number of speakers: 0 for "auto" or no
// value, 1 to Speakers::most; nothing when the option is not given.
// Throws UsageError for other values.
[[nodiscard]] std::optional<int> speakerCount(const Args& a, const std::string& option);

// The speaker turns of the project's lines in the video's sound
// (SpeakerSearch::find), `count` speakers at most (0: as many as found),
// with a progress bar on standard error. Throws Failure when the sound
// cannot be read; a stop ends it early with nothing found.
[[nodiscard]] std::vector<SpeakerTurn> findSpeakers(const Project& project, const std::filesystem::path& video,
                                                    int count, std::stop_token stop);

// The project's lines given to the turns' speakers (Speakers::assign), the
// speakers kept and "Colour by speaker" turned on when there are two or
// more; fewer leave the project without speakers.
void giveSpeakers(Project& p, const std::vector<SpeakerTurn>& turns);

// The speakers, their lines and their turns, for `inspect` and `speakers`;
// nothing for a project without speakers.
void tellSpeakers(const Project& p, std::ostream& out);

// The words of the script file --script names; nothing without one.
// Throws Failure when the file cannot be read or holds no words.
[[nodiscard]] std::optional<std::vector<std::string>> scriptWords(const Args& a);

// How recognised words are written: numbers as digits unless
// --spelled-numbers is given; the words and names of the --vocabulary file
// known and spelled as listed. Throws Failure when that file is refused.
[[nodiscard]] SpeechText::Rules textRules(const Args& a);

// Transcribes the video, writing its words by `rules`, or with a script
// times the script's words (as written) to its speech, with progress on
// standard error and Ctrl-C as cancellation; nothing when it was cancelled.
// Transcription and timing use the user's voice profile for its language unless
// --no-voice is given, and says so on standard error; a profile that
// cannot be used is passed over with a note there. One whose model the
// recogniser cannot load is done without, said in one line once the words
// are made, and marked so that `voice status` tells why.
// With a `journal` (a project's, speech/journal.h), recognition keeps what
// it hears there and goes on from what a run stopped half way kept,
// saying so on standard error.
[[nodiscard]] std::optional<std::vector<Word>> listen(const Interrupts& interrupts, const Args& a,
                                                      const std::filesystem::path& video,
                                                      const std::string& language, const SpeechText::Rules& rules,
                                                      const std::optional<std::vector<std::string>>& script = {},
                                                      const std::filesystem::path& journal = {});

}  // namespace orvana::cli
