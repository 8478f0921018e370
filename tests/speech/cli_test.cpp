// orvana-cli languages and transcribe, run as a user runs them.
#include "fixtures/speech.h"
#include "fixtures/videos.h"
#include "library/store.h"
#include "speech/model_files.h"
#include "speech/voice_profile.h"
#include "support/env.h"
#include "support/process.h"
#include "support/voice_profile.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// ORVANA_CLI has to be defined as a string when this is compiled. The tests start that program as
// a child process and judge it by its exit status, its two output streams and the files it leaves,
// so settings reach it through arguments and the environment.
const std::string cli = ORVANA_CLI;

// Reads in binary so that a before-and-after comparison of project.json is byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every test gets a cache folder of its own, so that what one run leaves
// there (trimmed dictionaries) never changes what another sees.
class CliSpeech : public ::testing::Test {
    // Must stay declared before env_, whose initialiser calls cache_.path(). Members are destroyed
    // in reverse order, so env_ also goes before the folder it points to.
    testing::TempDir cache_;
    ScopedEnv env_{"XDG_CACHE_HOME", cache_.path()};
};

// "Go forward ten meters", said once.
fs::path goForward() { return testing::speechVideo({testing::speechData() / "goforward.raw"}, 0); }

TEST_F(CliSpeech, LanguagesListsTagAndNameInTheUsersLanguage) {
    testing::TempDir data;
    // A user model is listed beside the system's (only its files' presence counts).
    const fs::path fr = fs::path(data.path()) / "Orvana" / "SpeechModels" / "fr-FR";
    // The names with "am/" need a subfolder and the last two do not, so the loop creates each
    // file's own parent folder; creating one that exists already does no harm.
    for (const char* f : {"am/mdef", "am/means", "am/variances", "am/transition_matrices", "am/sendump", "fr.lm.bin",
                          "fr.dict"}) {
        fs::create_directories((fr / f).parent_path());
        std::ofstream(fr / f) << "x";
    }
    // Child processes inherit this, so it has to be set before the first run. It outlives both
    // blocks below, which change the locale alone.
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    {
        ScopedEnv all("LC_ALL", "C");
        const auto r = testing::run({cli, "languages"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "en-US\tEnglish (United States)\nfr-FR\tFrench (France)\n");
    }
    {
        // LC_ALL outranks LANG, and an empty value counts as unset, so LANG decides here whatever
        // the machine running the test has set. The tags stay the same and only the names are
        // translated.
        ScopedEnv all("LC_ALL", "");
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(testing::run({cli, "languages"}).out,
                  "en-US\tEnglisch (Vereinigte Staaten)\nfr-FR\tFranzösisch (Frankreich)\n");
    }
}

TEST_F(CliSpeech, TranscribesAVideoIntoSubtitles) {
    const auto video = goForward();
    auto r = testing::run({cli, "transcribe", video.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // With no output file given, the subtitles go to standard output as SRT, which opens with the
    // number of the first cue.
    EXPECT_EQ(r.out.substr(0, 2), "1\n");
    // The newlines on both sides make this a whole line of a cue: the sentence is not split, and
    // "ten" has become "10".
    EXPECT_NE(r.out.find("\nGo forward 10 meters.\n"), std::string::npos) << r.out;
    // Standard error is no terminal here: plain status lines.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Getting the sound from the video…");
    EXPECT_NE(r.err.find("Listening… 100%\n"), std::string::npos) << r.err;

    testing::TempDir out;
    const fs::path srt = fs::path(out.path()) / "a.srt", vtt = fs::path(out.path()) / "a.vtt";
    r = testing::run({cli, "transcribe", video.string(), "--words", "2", "--srt", srt.string(), "--vtt", vtt.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Once files are named for the subtitles, standard output stays empty.
    EXPECT_EQ(r.out, "");
    const std::string s = slurp(srt), v = slurp(vtt);
    // The blank line ends the first cue and the 2 numbers the next, so this one search shows that
    // the break falls after two words.
    EXPECT_NE(s.find("\nGo forward\n\n2\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\n10 meters.\n"), std::string::npos) << s;
    EXPECT_EQ(v.substr(0, 6), "WEBVTT");
    EXPECT_NE(v.find("\n10 meters.\n"), std::string::npos) << v;

    // Numbers as they were said.
    r = testing::run({cli, "transcribe", video.string(), "--spelled-numbers"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nGo forward ten meters.\n"), std::string::npos) << r.out;
}

// A new project of the video in a library of its own.
fs::path newProject(const testing::TempDir& library, const fs::path& video) {
    const auto r = testing::run({cli, "new", video.string(), "--library", library.path()});
    // EXPECT and not ASSERT, because the fatal kind returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(r.status, 0) << r.err;
    // The first line the command prints is the new project's folder. The caption tests read their
    // project from the output in the same way.
    return fs::path(r.out.substr(0, r.out.find('\n')));
}

TEST_F(CliSpeech, MakesTheCaptionsOfAProject) {
    testing::TempDir library;
    const fs::path folder = newProject(library, goForward());
    auto r = testing::run({cli, "transcribe", folder.string(), "--words", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Project p = readProjectFile(folder / "project.json");
    // Three words at most, and no sentence ending on a word alone.
    ASSERT_EQ(p.lines.size(), 2u);
    // Filling lines greedily to three words would give "Go forward 10" and then "meters." alone;
    // the break moves back a word to make two and two.
    EXPECT_EQ(p.lines[0].text(), "Go forward");
    EXPECT_EQ(p.lines[1].text(), "10 meters.");
    EXPECT_EQ(p.languageID, "en-US");
    EXPECT_EQ(p.maxWords, 3) << "the words per line given are the project's from now on";

    // By id, with the project's own words per line: the 3 kept above, then 4 given.
    r = testing::run({cli, "transcribe", folder.filename().string(), "--library", library.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    p = readProjectFile(folder / "project.json");
    ASSERT_EQ(p.lines.size(), 2u);
    // A project with no limit given gets these four words on a single line, as the align test
    // below shows, so two lines here mean the stored 3 was read back.
    EXPECT_EQ(p.lines[0].text(), "Go forward");
    r = testing::run({cli, "transcribe", folder.filename().string(), "--library", library.path(), "--words", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    p = readProjectFile(folder / "project.json");
    // The option outranks the stored 3: four words now fit on one line, and the 4 is stored in its
    // place.
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].text(), "Go forward 10 meters.");
    EXPECT_EQ(p.maxWords, 4);
}

TEST_F(CliSpeech, TheCharacterLimitShapesTheLinesAndStaysWithTheProject) {
    const auto video = goForward();
    // "Go forward 10" would be 13 characters.
    auto r = testing::run({cli, "transcribe", video.string(), "--chars", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both lines are 10 characters long, within the limit of 12; adding "10" to the first would
    // pass it.
    EXPECT_NE(r.out.find("\nGo forward\n\n2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n10 meters.\n"), std::string::npos) << r.out;

    testing::TempDir library;
    const fs::path folder = newProject(library, video);
    r = testing::run({cli, "transcribe", folder.string(), "--chars", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    Project p = readProjectFile(folder / "project.json");
    EXPECT_EQ(p.maxChars, 12) << "the limit given is the project's from now on";
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].text(), "Go forward");
    EXPECT_EQ(p.lines[1].text(), "10 meters.");
    r = testing::run({cli, "transcribe", folder.string(), "--chars", "off"});
    ASSERT_EQ(r.status, 0) << r.err;
    p = readProjectFile(folder / "project.json");
    // "off" is stored as 0, which stands for no limit. The whole sentence, 21 characters, then
    // fits on one line again.
    EXPECT_EQ(p.maxChars, 0);
    ASSERT_EQ(p.lines.size(), 1u);
}

TEST_F(CliSpeech, FailuresAreReportedAndChangeNothing) {
    testing::TempDir library;
    // A video with a silent sound track, unlike the one without audio below: the two must fail
    // with different messages. It is also the video of the project, so that recognition fails
    // there too.
    const fs::path silent = testing::video({.tone = 0});
    const fs::path project = newProject(library, silent);
    const std::string before = slurp(project / "project.json");
    // Fixes the language of the messages compared below, including the name "German (Germany)".
    ScopedEnv all("LC_ALL", "C");
    // Status 1 means the command was understood but its input could not be used; 2 means the
    // command line itself was wrong. The error is searched for within standard error, since
    // progress lines may come before it.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // 11 and 61 lie just outside the range of 12 to 60. "+20" would be in range as a number, but a
    // sign is refused, as are words and an empty value.
    const Case cases[] = {
        {{testing::badFile(testing::BadFile::garbage).string()}, 1,
         "orvana-cli: This file is not a video that can be opened.\n"},
        {{testing::video({.audio = false}).string()}, 1,
         "orvana-cli: This video has no sound, so there is nothing to turn into captions.\n"},
        {{silent.string()}, 1,
         "orvana-cli: No speech was heard in this video. Check the language, or type captions in by hand.\n"},
        {{project.string()}, 1,
         "orvana-cli: No speech was heard in this video. Check the language, or type captions in by hand.\n"},
        {{goForward().string(), "--language", "de-DE"}, 1,
         "orvana-cli: Speech in German (Germany) cannot be turned into captions on this device yet.\n"},
        {{(fs::path(library.path()) / "nothing here").string()}, 1, "no such video, project folder or project"},
        {{silent.string(), "--words", "0"}, 2, "--words must be a whole number from 1 to 12"},
        {{silent.string(), "--words", "four"}, 2, "--words must be a whole number from 1 to 12"},
        {{project.string(), "--chars", "11"}, 2, "--chars must be a whole number from 12 to 60, or off"},
        {{project.string(), "--chars", "61"}, 2, "--chars must be a whole number from 12 to 60, or off"},
        {{project.string(), "--chars", "+20"}, 2, "--chars must be a whole number from 12 to 60, or off"},
        {{project.string(), "--chars", "twenty"}, 2, "--chars must be a whole number from 12 to 60, or off"},
        {{project.string(), "--chars", ""}, 2, "--chars must be a whole number from 12 to 60, or off"},
        {{}, 2, "expected one INPUT"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{cli, "transcribe"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = testing::run(argv);
        EXPECT_EQ(r.status, c.status) << c.error;
        // A failed run must not put part of a subtitle file on standard output, where a pipe would
        // take it for the result.
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // Compared once after the loop, which is enough because a change made by any one of the cases
    // would still show. It also proves that a refused --chars value was not stored.
    EXPECT_EQ(slurp(project / "project.json"), before);
}

TEST_F(CliSpeech, CtrlCStopsCleanly) {
    // Two folders, because temp must be empty at the end, while library holds the project, the
    // script and the captured standard error.
    testing::TempDir library, temp;
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5, 2);
    const fs::path project = newProject(library, video);
    const std::string before = slurp(project / "project.json");
    const fs::path script = fs::path(library.path()) / "script.txt";
    {
        // The inner block closes the stream, so the script is wholly on disk before align reads
        // it.
        std::ofstream out(script);
        for (const auto& t : testing::librivoxTranscripts()) out << t << ".\n";
    }

    // Set only after the project is made, so whatever turns up in temp comes from the interrupted
    // commands.
    ScopedEnv tmp("TMPDIR", temp.path());
    // Interrupted once it listens; the sound has been extracted by then.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{cli, "transcribe", project.string()}, "Listening…"},
        {{cli, "align", project.string(), "--script", script.string()}, "Matching your script to the speech…"},
    };
    for (const auto& [argv, listening] : cases) {
        testing::Background job(argv, (fs::path(library.path()) / "err.txt").string());
        ASSERT_TRUE(job.started());
        // Waiting for the status line, not for a fixed time, makes the signal arrive in the same
        // stage of the work on slow and fast machines.
        ASSERT_TRUE(job.waitFor(listening, 60)) << job.err();
        job.signal(SIGINT);
        // 128 plus the signal's number, 2 for SIGINT, is how a shell reports a command ended by
        // Ctrl-C.
        EXPECT_EQ(job.wait(), 130) << job.err();
        EXPECT_EQ(slurp(project / "project.json"), before) << argv[1];
        EXPECT_TRUE(fs::is_empty(temp.path())) << argv[1] << ": no temporary file is left";
    }
}

TEST_F(CliSpeech, ATranscribeKilledHalfWayGoesOnTheNextTimeAndSaysSo) {
    testing::TempDir library;
    // Long enough that half way some utterances are finished whatever the cores.
    const auto video = testing::speechVideo(testing::librivoxRecordings(), 0.5, 4);
    // Two projects of the same video: one runs to the end and gives the lines to expect, the other
    // is killed and resumed.
    const fs::path whole = newProject(library, video), project = newProject(library, video);
    auto r = testing::run({cli, "transcribe", whole.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // A first run has nothing to resume and must not claim to. Without this check the search for
    // the same words further down would prove little.
    EXPECT_EQ(r.err.find("Going on"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(whole / "listening.journal")) << "a finished run leaves no journal";

    {
        testing::Background job({cli, "transcribe", project.string()}, (fs::path(library.path()) / "err.txt").string());
        ASSERT_TRUE(job.waitFor("Listening… 50%", 120)) << job.err();
        // SIGKILL cannot be caught, so the program gets no chance to save or tidy up. What the
        // next run goes on from must already be on disk.
        job.signal(SIGKILL);
        EXPECT_EQ(job.wait(), 128 + SIGKILL);
    }
    // Fatal if it is missing, because the next run would then start from the beginning and the
    // checks below would say nothing about resuming.
    ASSERT_TRUE(fs::exists(project / "listening.journal"));
    r = testing::run({cli, "transcribe", project.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Going on from where listening stopped: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(project / "listening.journal"));
    // The same lines as the run that was not stopped (their times are the
    // speech tests' to compare, within a frame).
    const auto texts = [](const Project& p) {
        // Comparing the lists of texts checks the number and order of the lines too, so an
        // utterance lost or heard twice around the kill would show.
        std::vector<std::string> out;
        for (const auto& l : p.lines) out.push_back(l.text());
        return out;
    };
    EXPECT_EQ(texts(readProjectFile(project / "project.json")), texts(readProjectFile(whole / "project.json")));
}

// A script file in the folder.
fs::path scriptFile(const testing::TempDir& dir, const std::string& text) {
    // The name is fixed, so a second call on the same folder replaces the first file. A test that
    // needs two files at once gives the other a name of its own.
    const fs::path file = fs::path(dir.path()) / "script.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

TEST_F(CliSpeech, AlignsAScriptToAVideoAndAProject) {
    testing::TempDir library, dir;
    const auto video = goForward();
    // Written as a person would: the recogniser would say "ten meters".
    const fs::path script = scriptFile(dir, "Go forward\n10 metres!\n");
    auto r = testing::run({cli, "align", video.string(), "--script", script.string(), "--words", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nGo forward\n\n2\n"), std::string::npos) << r.out;
    // The script's spelling and punctuation are kept: recognition of this video gives "10 meters."
    // instead.
    EXPECT_NE(r.out.find("\n10 metres!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Matching your script to the speech… 100%\n"), std::string::npos) << r.err;

    const fs::path folder = newProject(library, video);
    // Named as a shell completes a folder, with a slash at the end.
    r = testing::run({cli, "align", folder.string() + "/", "--script", script.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Project p = readProjectFile(folder / "project.json");
    ASSERT_EQ(p.lines.size(), 1u);
    // The line break in the script after "forward" does not force a break in the captions; the
    // project's own limits decide, and they let all four words share a line.
    EXPECT_EQ(p.lines[0].text(), "Go forward 10 metres!");
    // Index 3 is "metres!", the last word. A start at least 0.3 s after "Go" shows that the times
    // follow the speech and were not all set to one moment.
    EXPECT_GT(p.lines[0].words[3].start, p.lines[0].words[0].start + 0.3);

    testing::TempDir out;
    const fs::path made = fs::path(out.path()) / "made.mp4";
    r = testing::run({cli, "caption", video.string(), "-o", made.string(), "--script", script.string(), "--library",
                      library.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // caption makes a project besides the video and prints its folder first, so the lines can be
    // read from there without looking at the pictures.
    const Project captioned = readProjectFile(fs::path(r.out.substr(0, r.out.find('\n'))) / "project.json");
    ASSERT_EQ(captioned.lines.size(), 1u);
    EXPECT_EQ(captioned.lines[0].text(), "Go forward 10 metres!");
    EXPECT_TRUE(fs::is_regular_file(made));
}

TEST_F(CliSpeech, CaptionLeavesNumbersInWordsWhenAsked) {
    testing::TempDir library, out;
    const fs::path made = fs::path(out.path()) / "made.mp4";
    const auto r = testing::run({cli, "caption", goForward().string(), "-o", made.string(), "--spelled-numbers",
                                 "--library", library.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Project p = readProjectFile(fs::path(r.out.substr(0, r.out.find('\n'))) / "project.json");
    ASSERT_EQ(p.lines.size(), 1u);
    // Without the option the same speech is written "10 meters.", so "ten" shows that caption
    // passes the choice on to recognition.
    EXPECT_EQ(p.lines[0].text(), "Go forward ten meters.");
}

TEST_F(CliSpeech, AScriptThatCannotBeReadChangesNothing) {
    testing::TempDir library, dir;
    const fs::path project = newProject(library, goForward());
    const std::string before = slurp(project / "project.json");
    // The dash is text but not a word, so a script that is not empty can still have nothing to
    // align.
    const fs::path empty = scriptFile(dir, " \n— \n");
    const fs::path binary = fs::path(dir.path()) / "binary.txt";
    // The length is given because the bytes contain zeros, at which a string made from the literal
    // alone would end.
    std::ofstream(binary, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{project.string()}, 2, "--script FILE is required"},
        {{project.string(), "--script", empty.string()}, 1, "the script has no words"},
        {{project.string(), "--script", binary.string()}, 1, "not a text file (UTF-8)"},
        {{project.string(), "--script", (fs::path(dir.path()) / "gone.txt").string()}, 1, "gone.txt: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{cli, "align"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = testing::run(argv);
        EXPECT_EQ(r.status, c.status) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(project / "project.json"), before);
}

TEST_F(CliSpeech, AWordListIsHeardAndWrittenAsListedAndABadOneChangesNothing) {
    testing::TempDir library, dir;
    const fs::path project = newProject(library, testing::speechVideo({testing::librivoxRecordings()[0]}, 0));
    // One line of each kind: a comment to be ignored, a name to listen for, and a Hebrew word that
    // the English model cannot take.
    const fs::path words = scriptFile(dir, "# people\nJohn Dashwood\n\u05e9\u05dc\u05d5\u05dd\n");
    auto r = testing::run({cli, "transcribe", project.string(), "--vocabulary", words.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // An entry that cannot be used costs only itself: it is named in a warning, the run succeeds
    // and the other entries still count.
    EXPECT_NE(r.err.find("skipping \"\u05e9\u05dc\u05d5\u05dd\" from the word list: it cannot be said in English"),
              std::string::npos)
        << r.err;
    // Joining the lines with spaces lets the name be found even if a caption break falls inside
    // it.
    std::string text;
    for (const auto& line : readProjectFile(project / "project.json").lines) text += line.text() + " ";
    EXPECT_NE(text.find("Mr John Dashwood "), std::string::npos) << text;

    // Taken after the successful run, so the bad lists below must leave finished captions alone,
    // not just an empty project.
    const std::string before = slurp(project / "project.json");
    const fs::path binary = fs::path(dir.path()) / "binary.txt";
    std::ofstream(binary, std::ios::binary) << std::string("Dashwood\n\x89PNG\r\n\x1a\n\0\0", 18);
    // This overwrites the good list, which has the same path and is no longer needed. A comment
    // and a blank line do not count as words.
    const fs::path empty = scriptFile(dir, "\n# nothing\n");
    for (const auto& [file, error] : {std::pair{binary, "binary.txt: line 2: "}, std::pair{empty, "the list has no words"}}) {
        r = testing::run({cli, "transcribe", project.string(), "--vocabulary", file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        testing::TempDir out;
        r = testing::run({cli, "caption", goForward().string(), "-o", (fs::path(out.path()) / "x.mp4").string(),
                          "--library", library.path(), "--vocabulary", file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
    EXPECT_EQ(slurp(project / "project.json"), before);
    // The one entry is the project made at the start of the test.
    EXPECT_EQ(std::distance(fs::directory_iterator(library.path()), fs::directory_iterator()), 1) << "caption made no project";
}

TEST_F(CliSpeech, CaptionTakesAnInstalledFontFamilyAndRefusesOneThatIsNot) {
    auto r = testing::run({cli, "fonts"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Position 0 means the list starts with this entry: an id, a tab and the name shown. Installed
    // families follow by name alone, so Lato has to be installed where the test runs.
    EXPECT_EQ(r.out.find("system-black\tInter Black\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("\nLato\n"), std::string::npos) << r.out;

    testing::TempDir library, out;
    r = testing::run({cli, "caption", goForward().string(), "-o", (fs::path(out.path()) / "x.mp4").string(), "--font",
                      "Latto", "--library", library.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no font family named \"Latto\" is installed; the closest: Lato"), std::string::npos) << r.err;
    // The font is checked before anything is created, so a misspelt name leaves neither a project
    // nor a video behind.
    EXPECT_TRUE(fs::is_empty(library.path()));
    EXPECT_TRUE(fs::is_empty(out.path()));

    r = testing::run({cli, "caption", goForward().string(), "-o", (fs::path(out.path()) / "x.mp4").string(), "--font",
                      "Lato:style=Nonesuch", "--library", library.path()});
    EXPECT_EQ(r.status, 1);
    // The family is right and only the style is wrong, so the message lists that family's styles
    // instead of suggesting another family. The next check finds one from the middle of the list.
    EXPECT_NE(r.err.find("\"Lato\" has no style \"Nonesuch\"; its styles: Hairline, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", Heavy, "), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(library.path()));

    r = testing::run({cli, "caption", goForward().string(), "-o", (fs::path(out.path()) / "x.mp4").string(), "--font",
                      "lato:style=bold", "--library", library.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Project p = readProjectFile(fs::path(r.out.substr(0, r.out.find('\n'))) / "project.json");
    EXPECT_EQ(p.style.font, "Lato:style=Bold") << "the family's and the style's own spelling";
}

// --- The voice profile --------------------------------------------------------

using testing::packagedProfile;

TEST_F(CliSpeech, VoiceStatusForgetAndLearningFromTooLittleSpeech) {
    testing::TempDir data, library;
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    const fs::path profile = fs::path(data.path()) / "Orvana" / "Voices" / "default";
    auto r = testing::run({cli, "voice", "status"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Having no profile is a normal state: status and forget both say so, and status exits with 0.
    // An unknown word after "voice" is a usage error, 2.
    EXPECT_EQ(r.out, "No voice profile: recognition uses the plain model.\n");
    EXPECT_EQ(testing::run({cli, "voice", "forget"}).out, "There was no voice profile.\n");
    EXPECT_EQ(testing::run({cli, "voice", "sing"}).status, 2);

    // Two projects with captions recognised, none known to be right; the
    // video of one is gone.
    const fs::path one = newProject(library, testing::speechVideo(testing::librivoxRecordings()));
    const fs::path two = newProject(library, goForward());
    // Both projects need captions first; otherwise learn would find no lines at all, not lines
    // that nobody has confirmed.
    for (const auto& folder : {one, two}) ASSERT_EQ(testing::run({cli, "transcribe", folder.string()}).status, 0);
    fs::remove(two / readProjectFile(two / "project.json").videoFile);
    r = testing::run({cli, "voice", "learn", one.string(), two.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("its video is gone; its lines are left out"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no line is known to be right yet"), std::string::npos) << r.err;
    // The shortfall is the minimum less what is there: 2 min less 0 s leaves 2 min.
    EXPECT_NE(r.err.find("these lines hold 0 s, so 2 min more is needed"), std::string::npos) << r.err;

    // Lines made from the script are known: their speech is counted.
    std::string script;
    for (const auto& t : testing::librivoxTranscripts()) script += t + "\n";
    testing::TempDir scripts;
    r = testing::run({cli, "align", one.string(), "--script", scriptFile(scripts, script).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Project aligned = readProjectFile(one / "project.json");
    // Aligned text comes from the user, so all the lines count as known to be right, which
    // recognised ones do not.
    EXPECT_EQ(aligned.knownLines(), aligned.lines);
    r = testing::run({cli, "voice", "learn", one.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("needs at least 2 min of speech"), std::string::npos) << r.err;
    // The lines now add some speech, though still under the 2 min minimum: learning fails as
    // before, but the count must no longer be zero.
    EXPECT_EQ(r.err.find("these lines hold 0 s"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("more is needed"), std::string::npos) << r.err;
    // Recognising again replaces the lines: none is known any more.
    ASSERT_EQ(testing::run({cli, "transcribe", one.string()}).status, 0);
    // Had the marks outlived the lines they were made for, learning would take recognised text for
    // confirmed text.
    EXPECT_TRUE(readProjectFile(one / "project.json").known.empty());
    EXPECT_FALSE(fs::exists(profile));
    // An iterator on a folder equals the end iterator only if the folder is empty, so the failed
    // attempts left no partial profile. The Voices folder itself must exist, or constructing the
    // iterator throws.
    EXPECT_EQ(fs::directory_iterator(profile.parent_path()), fs::directory_iterator()) << "nothing left behind";

    // The attempts above were all too short to make a profile, so a ready one is put where the
    // program looks for it.
    packagedProfile(profile);
    r = testing::run({cli, "voice", "status"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Your voice: learned from 6 min of speech; on your own held-out lines, errors 18 % → 9 %");
    r = testing::run({cli, "voice", "forget"});
    EXPECT_EQ(r.out, "Your voice profile is gone.\n");
    EXPECT_FALSE(fs::exists(profile));
}

TEST_F(CliSpeech, TranscribeUsesTheVoiceProfileUnlessToldNotTo) {
    testing::TempDir data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    const fs::path profile = fs::path(data.path()) / "Orvana" / "Voices" / "default";
    packagedProfile(profile);
    const auto video = goForward();
    auto r = testing::run({cli, "transcribe", video.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The notice is the first line on standard error, ahead of the progress lines, and names the
    // option that turns the profile off.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Using your voice profile (--no-voice to do without).");
    EXPECT_NE(r.out.find("\nGo forward 10 meters.\n"), std::string::npos) << r.out;

    r = testing::run({cli, "transcribe", video.string(), "--no-voice"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --no-voice the profile is not even mentioned, though it is still in its folder.
    EXPECT_EQ(r.err.find("voice profile"), std::string::npos) << r.err;
    // Timing a script too.
    testing::TempDir dir;
    const auto script = scriptFile(dir, "Go forward ten meters.").string();
    r = testing::run({cli, "align", video.string(), "--script", script});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Using your voice profile (--no-voice to do without).");
    EXPECT_NE(r.out.find("\nGo forward ten meters.\n"), std::string::npos) << r.out;
    r = testing::run({cli, "align", video.string(), "--script", script, "--no-voice"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("voice profile"), std::string::npos) << r.err;

    // A damaged profile is passed over with a note; recognition goes on.
    fs::remove(profile / "acoustic" / "means");
    r = testing::run({cli, "transcribe", video.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("lacks its means; recognition uses the plain model."), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\nGo forward 10 meters.\n"), std::string::npos) << r.out;
}

// A profile damaged since it was learned (a model file cut short by a
// power cut, or garbled) costs its help and nothing more: the captions
// are made with the plain model and one line says so; the profile stays
// where it is and status says why it could not be read.
TEST_F(CliSpeech, ADamagedVoiceProfileIsDoneWithoutSaidOnceAndExplainedByStatus) {
    testing::TempDir data;
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    const fs::path profile = fs::path(data.path()) / "Orvana" / "Voices" / "default";
    // Taken from the program's own constant, so that a change of wording does not break the test.
    // The newline makes it match to the end of the line.
    const std::string note = std::string(VoiceProfile::unusableNote) + "\n";
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        // Moves on by one character and not by the length of the match, because two notes on
        // successive lines share the newline between them and must count as two.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const auto video = goForward();
    packagedProfile(profile);
    testing::cutInHalf(profile / "acoustic" / "means");
    // Measured after the cut, so the later comparison shows that the program neither repaired nor
    // replaced the damaged file.
    const auto size = fs::file_size(profile / "acoustic" / "means");

    auto r = testing::run({cli, "transcribe", video.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nGo forward 10 meters.\n"), std::string::npos) << r.out;
    // The leading newline requires the note to begin a line of its own, after at least one other
    // line. Exactly one match means it is not repeated as the work goes on.
    EXPECT_EQ(count(r.err, "\n" + note), 1u) << r.err;
    r = testing::run({cli, "voice", "status"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Status gives the reason that the short note leaves out: the profile's folder, the loader's
    // own message and the file that failed.
    EXPECT_EQ(r.out, "The voice profile in " + profile.string() +
                         " could not be read: Failed to read density data from file '" +
                         (profile / "acoustic" / "means").string() + "'; recognition uses the plain model.\n");
    EXPECT_EQ(fs::file_size(profile / "acoustic" / "means"), size) << "the profile stays as it was";
    // From then on it is passed over at once, with the note it gets from status.
    r = testing::run({cli, "transcribe", video.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file is the same as in the first run but the message is not: the short note gives way to
    // the full reason. The order of transcribe, status, transcribe therefore matters here.
    EXPECT_EQ(r.err.find(note), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("could not be read: Failed to read density data"), std::string::npos) << r.err;

    // Timing a script, with a garbled profile.
    fs::remove_all(profile);
    // A fresh copy, so the shortened means cannot be the cause of what follows. This time another
    // file is damaged, in another way and for the other command.
    packagedProfile(profile);
    testing::garble(profile / "acoustic" / "variances");
    testing::TempDir dir;
    r = testing::run({cli, "align", video.string(), "--script", scriptFile(dir, "Go forward ten meters.").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nGo forward ten meters.\n"), std::string::npos) << r.out;
    // With a new profile the short note is back, again exactly once, and align still times the
    // script with the plain model.
    EXPECT_EQ(count(r.err, "\n" + note), 1u) << r.err;
    EXPECT_NE(testing::run({cli, "voice", "status"}).out.find((profile / "acoustic" / "variances").string() + ": "),
              std::string::npos);
    EXPECT_TRUE(fs::exists(profile / "acoustic" / "variances"));
}

}  // namespace
}  // namespace orvana
