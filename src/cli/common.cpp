/*
 * Shared steps for the commands: finding and reading projects, turning option text into checked
 * values, writing subtitles, and getting timed words out of a video. Bad option values leave as
 * UsageError and the failures caught here as Failure, so a command can let both pass up to main.
 * An empty optional is not an error: it means that an option was not given, that an input is a
 * plain file rather than a project, or that listening was interrupted. The settings built by
 * scriptWords and textRules are made to be handed to listen, which picks alignment or recognition
 * by whether a script is present.
 */
#include "cli/common.h"

#include "cli/progress.h"
#include "library/store.h"
#include "model/error.h"
#include "model/files.h"
#include "model/subtitles.h"
#include "model/vocabulary.h"
#include "speech/aligner.h"
#include "speech/locale.h"
#include "speech/pocketsphinx.h"
#include "speech/transcriber.h"
#include "speech/vocabulary.h"
#include "speech/voice_profile.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace orvana::cli {

namespace fs = std::filesystem;

fs::path libraryRoot(const Args& a) {
    if (auto dir = a.get("--library")) return *dir;
    return ProjectStore::defaultRoot();
}

Project loadProject(const fs::path& path) {
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing,
    // so it is read as a project file itself and the read reports the trouble.
    fs::path file = fs::is_directory(path, ec) ? path / "project.json" : path;
    try {
        return readProjectFile(file);
    } catch (const std::runtime_error& e) {
        throw Failure{file.string() + ": " + e.what()};
    }
}

// Takes the project by value: the new update time goes into the file, and the caller's copy keeps
// its old one. The filesystem_error handler has to stand before the std::exception one, which
// would otherwise catch it and lose the reason worked out from the error code.
void saveProject(const fs::path& folder, Project project) {
    project.updated = Date::now();
    const fs::path file = folder / "project.json";
    try {
        files::writeAtomically(file, projectFileText(project));
    } catch (const fs::filesystem_error& e) {
        throw Failure{"cannot save " + file.string() + ": " + saveFailureReason(e.code().value())};
    } catch (const std::exception& e) {
        throw Failure{"cannot save " + file.string() + ": " + e.what()};
    }
}

// Failure and UsageError have no standard base class, so neither handler here matches one thrown
// by the change itself.
Project changeProject(const fs::path& folder, const std::function<void(Project&)>& change) {
    const fs::path file = folder / "project.json";
    try {
        return changeProjectFile(folder, change);
    } catch (const SaveError& e) {
        throw Failure{"cannot save " + file.string() + ": " + e.what()};
    } catch (const std::runtime_error& e) {
        throw Failure{file.string() + ": " + e.what()};
    }
}

std::optional<int> wordsPerLine(const Args& a) {
    auto text = a.get("--words");
    if (!text) return std::nullopt;
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(*text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoi stops at the first character it cannot use, so "5x" gives 5 with one of two
    // characters used and is refused. Text without a number, or one too large for an int, leaves n
    // at 0 and fails the range check.
    if (used != text->size() || n < 1 || n > 12) throw UsageError{"--words must be a whole number from 1 to 12"};
    return n;
}

// Nothing means the option was not given, while 0 means "off"; callers have to keep the two apart.
std::optional<int> charsPerLine(const Args& a) {
    auto text = a.get("--chars");
    if (!text) return std::nullopt;
    if (*text == "off") return 0;
    // Digits only: std::stoi would also take "+20" or " 20".
    const bool digits = !text->empty() && text->size() <= 3 &&
                        std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
    // At most three digits get here, so std::stoi cannot overflow. Other text becomes 0, which is
    // refused only as long as minLineChars is above 0.
    const int n = digits ? std::stoi(*text) : 0;
    if (n < minLineChars || n > maxLineChars)
        throw UsageError{"--chars must be a whole number from " + std::to_string(minLineChars) + " to " +
                         std::to_string(maxLineChars) + ", or off"};
    return n;
}

void writeText(const fs::path& to, const std::string& text) {
    try {
        ExportDoc{.url = std::nullopt, .text = text}.write(to);
    } catch (const fs::filesystem_error& e) {
        throw Failure{"cannot write " + to.string() + ": " + e.code().message()};
    }
}

void writeSubtitles(const Args& a, const std::vector<CaptionLine>& lines, double trimStart, double trimEnd,
                    const std::vector<Speaker>& speakers, bool speakerLabels) {
    // The two options are independent and one run may write both files; if the SRT file fails, the
    // VTT file is not attempted. speakerLabels affects only the SRT text.
    for (const auto& [option, srt] : {std::pair{"--srt", true}, std::pair{"--vtt", false}}) {
        auto to = a.get(option);
        if (!to) continue;
        writeText(*to, srt ? SubtitleWriter::srt(lines, trimStart, trimEnd, speakers, speakerLabels)
                           : SubtitleWriter::vtt(lines, trimStart, trimEnd, SubtitleWriter::Timing::lines, speakers));
    }
}

void writeSubtitles(const Args& a, const Project& project) {
    // Lines, trims and speakers are all taken from the converted copy, none from the project
    // passed in, so that they agree with one another.
    const Project out = Cuts::asOutput(project);
    writeSubtitles(a, out.lines, out.trimStart, out.trimEnd, out.speakers);
}

// What exists on disk wins: a folder is returned, any other existing file gives nothing, and only
// then is the input tried as a project id in the library. A file or folder in the working
// directory that is named like an id therefore hides the library's project.
std::optional<fs::path> projectFolder(const std::string& input, const Args& a) {
    std::error_code ec;
    if (fs::is_directory(input, ec)) {
        // "Folder/" as a shell completes it names the folder "Folder".
        fs::path folder = fs::path(input).lexically_normal();
        if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
        return folder;
    }
    if (fs::exists(input, ec)) return std::nullopt;
    if (auto id = Uuid::parse(input)) {
        const fs::path root = libraryRoot(a);
        if (fs::is_directory(root / id->text(), ec)) return root / id->text();
    }
    throw Failure{input + ": no such video, project folder or project"};
}

// A returned list is never empty, so listen can take its mere presence as the choice to align.
std::optional<std::vector<std::string>> scriptWords(const Args& a) {
    const auto file = a.get("--script");
    if (!file) return std::nullopt;
    std::vector<std::string> words;
    try {
        words = ScriptAligner::words(ScriptAligner::readScript(*file));
    } catch (const std::exception& e) {
        throw Failure{e.what()};
    }
    if (words.empty()) throw Failure{*file + ": the script has no words"};
    return words;
}

SpeechText::Rules textRules(const Args& a) {
    SpeechText::Rules rules;
    rules.digits = !a.has("--spelled-numbers");
    if (const auto file = a.get("--vocabulary")) {
        try {
            rules.vocabulary = Vocabulary::read(*file);
        } catch (const Vocabulary::Refused& e) {
            throw Failure{e.what()};
        }
    }
    return rules;
}

std::optional<std::vector<Word>> listen(const Interrupts& interrupts, const Args& a, const fs::path& video,
                                        const std::string& language, const SpeechText::Rules& rules,
                                        const std::optional<std::vector<std::string>>& script,
                                        const fs::path& journal) {
    // This only tells the user; the entry stays in the rules passed on. An empty language is
    // checked as en-US, but goes on to the recogniser or aligner still empty.
    for (const auto& entry : rules.vocabulary)
        if (!SpeechVocabulary::sayable(entry, language.empty() ? "en-US" : language))
            std::cerr << "orvana-cli: skipping \"" << entry << "\" from the word list: it cannot be said in "
                      << SpeechLocale::displayName(language.empty() ? "en-US" : language, "en") << "\n";
    PocketSphinxEngine::Options options;
    ScriptAligner::Options aligning;
    // Set when the profile could not be read and the words were made
    // without it; said once they are made, not amid the progress lines.
    std::atomic<bool> withoutVoice = false;
    // Set before a profile is applied, because the options are then moved through VoiceProfile and
    // come back as its result. The callback refers to a local variable, so it must not be called
    // after this function returns.
    options.voiceUnusable = aligning.voiceUnusable = [&](const std::string&) { withoutVoice = true; };
    if (!a.has("--no-voice")) {
        const auto found = VoiceProfile::read(VoiceProfile::standardFolder());
        const auto tag = SpeechLocale::canonicalTag(language.empty() ? "en-US" : language);
        // The profile is used only when its recorded language equals the canonical tag exactly;
        // otherwise listening goes on without it, and a note is printed if reading gave one.
        if (found.profile && tag && found.profile->record.language == *tag) {
            options = VoiceProfile::engineOptions(*found.profile, std::move(options));
            aligning = VoiceProfile::alignerOptions(*found.profile, std::move(aligning));
            std::cerr << "Using your voice profile (--no-voice to do without).\n";
        } else if (!found.note.empty()) {
            std::cerr << found.note << "\n";
        }
    }
    ProgressReporter progress;
    try {
        const auto status = [&](const std::string& text, std::optional<double> f) { progress.report(text, f); };
        // The journal serves recognition only; alignment to a script is not given it. The progress
        // line is finished first so that the message does not land in the middle of it.
        Transcriber::Keeping keeping{journal, [&](double heard, double seconds) {
                                         progress.finish();
                                         std::cerr << "Going on from where listening stopped: " << timeLabel(heard)
                                                   << " of " << timeLabel(seconds) << " of speech already heard.\n";
                                     }};
        auto words = script ? ScriptAligner::alignVideo(video, *script, language, status, interrupts.token(), aligning)
                            : Transcriber::transcribe(PocketSphinxEngine(standardModelRoots(), options), video,
                                                      language, status, interrupts.token(), SpeechLocale::user(),
                                                      rules, keeping);
        progress.finish();
        // A stop may also end the work by a normal return, without Cancelled; the words may then
        // be incomplete and are dropped.
        if (interrupts.token().stop_requested()) return std::nullopt;
        if (withoutVoice) std::cerr << VoiceProfile::unusableNote << "\n";
        return words;
    } catch (const Cancelled&) {
        return std::nullopt;
    }
}

}  // namespace orvana::cli
