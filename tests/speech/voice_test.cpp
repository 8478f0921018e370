/*
 * Checks the life of a voice profile: known caption lines are turned into stretches of speech, a
 * model is learned from them, measured on held-out lines, and swapped into the profile folder if
 * it does better. VoiceLearner does the learning, while VoiceProfile reads, installs, marks and
 * removes the folder that the recogniser and the script aligner later use. Much of the checking is
 * about failure: a damaged profile, a stop, a full disk or bad input must leave the files in place
 * as they were. To show this, the tests take snapshots of the folder before and after and compare
 * them byte by byte.
 */
#include "speech/voice_learner.h"
#include "speech/voice_profile.h"

#include "fixtures/speech.h"
#include "model/error.h"
#include "speech/audio.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/voice_profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using VoiceLearner::KnownLine;

// Opened as binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string and no error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CaptionLine line(std::vector<std::tuple<std::string, double, double>> words) {
    CaptionLine l;
    for (auto& [text, start, end] : words) l.words.push_back(Word{Uuid::random(), text, start, end, false});
    return l;
}

// What is in a folder, file by file, with the files' bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // A missing folder counts as empty; without this check the directory iterator would throw.
    // Paths are kept relative to the folder, so two snapshots can be compared directly.
    if (!fs::exists(folder, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = slurp(e.path());
    return out;
}

// A profile as learning leaves it, with small stand-ins for the model files.
void fakeProfile(const fs::path& folder, const VoiceProfile::Record& r) {
    fs::create_directories(folder / "acoustic");
    // VoiceProfile::read accepts these files by their names and because they are not empty, so a
    // few bytes each are enough where no model is loaded. Tests that run recognition with the
    // profile need testing::packagedProfile instead.
    for (const char* name : {"mdef", "feat.params", "means", "variances", "mixture_weights", "transition_matrices"})
        std::ofstream(folder / "acoustic" / name) << "old " << name;
    std::ofstream(folder / "voice.json") << VoiceProfile::recordText(r);
}

// The values are chosen to be easy to follow: 360000 ms is 6 minutes of speech, and 22 and 11
// errors in 120 words are about 18 and 9 percent, the figures used again in the tests of the
// texts.
const VoiceProfile::Record someRecord{1, "en-US", "map", 360000, 120, 22, 11, 1800000000};

// --- Known lines ------------------------------------------------------------

TEST(VoiceLearner, CaptionLinesBecomeStretchesWithMarginsThatStayOffTheNeighbours) {
    struct Case {
        const char* name;
        std::vector<CaptionLine> lines;
        double from, to;
        std::vector<KnownLine> expected;
    };
    // The default margin is 0.15 s, so a word from 1.0 to 1.5 becomes 0.85 to 1.65. A gap of 0.3 s
    // joins two lines and a gap of 0.52 s keeps them apart; half of that gap is 0.26 s, so both
    // margins still fit in full. At the range's edge a margin is clipped, 0.05 going to 0.0, but a
    // line that ends at 10.5 when the range ends at 10 is dropped whole.
    const std::vector<Case> cases{
        {"close lines join, widened by the margin", {line({{"Hello", 1.0, 1.4}, {"there", 1.5, 1.9}}), line({{"you", 2.2, 2.5}})},
         0, 10, {{0.85, 2.65, {"Hello", "there", "you"}}}},
        {"far lines stay apart, margins meet halfway", {line({{"one", 1.0, 1.5}}), line({{"two", 2.1, 2.6}})},
         0, 10, {{0.85, 1.65, {"one"}}, {1.95, 2.75, {"two"}}}},
        {"a margin stops at a neighbour's half of the gap", {line({{"one", 1.0, 1.5}}), line({{"two", 2.02, 2.5}})},
         0, 10, {{0.85, 1.65, {"one"}}, {1.87, 2.65, {"two"}}}},
        {"the range clips margins and drops lines outside", {line({{"in", 0.05, 0.5}}), line({{"out", 9.8, 10.5}})},
         0, 10, {{0.0, 0.65, {"in"}}}},
        {"lines without words are passed over", {CaptionLine{}, line({{"word", 3, 3.5}})}, 0, 10, {{2.85, 3.65, {"word"}}}},
    };
    for (const auto& c : cases) {
        const auto got = VoiceLearner::knownLines(c.lines, c.from, c.to);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The margins are sums of decimal fractions that binary numbers cannot hold exactly,
            // hence the tolerance.
            EXPECT_NEAR(got[i].start, c.expected[i].start, 1e-9) << c.name;
            EXPECT_NEAR(got[i].end, c.expected[i].end, 1e-9) << c.name;
            EXPECT_EQ(got[i].words, c.expected[i].words) << c.name;
        }
    }
    // A long run of close lines is cut before it passes the longest stretch.
    std::vector<CaptionLine> run;
    // The lines leave gaps of 0.2 s, under the 0.5 s passed in, so only the 5 s limit can part
    // them. Five lines run from 0 to 4.8 s and a sixth would reach 5.8 s, which makes four
    // stretches of five words.
    for (int k = 0; k < 20; ++k) run.push_back(line({{"w", k * 1.0, k * 1.0 + 0.8}}));
    const auto cut = VoiceLearner::knownLines(run, 0, 100, 0.5, 5);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].words.size(), 5u);
}

TEST(VoiceLearner, WordErrorsCountSubstitutionsInsertionsAndDeletions) {
    using V = std::vector<std::string>;
    // Each row holds what was said, what was heard and the fewest edits between them. With "a b"
    // said and "a b b b" heard there are two insertions, so errors can outnumber the words said;
    // an empty side counts every word of the other.
    const std::vector<std::tuple<V, V, std::size_t>> cases{
        {{"a", "b", "c"}, {"a", "b", "c"}, 0}, {{"a", "b", "c"}, {"a", "x", "c"}, 1},
        {{"a", "b", "c"}, {"a", "c"}, 1},      {{"a", "b"}, {"a", "b", "b", "b"}, 2},
        {{}, {"a"}, 1},                        {{"a", "b"}, {}, 2},
    };
    for (const auto& [said, heard, errors] : cases) EXPECT_EQ(VoiceLearner::wordErrors(said, heard), errors);
}

// --- The profile folder -----------------------------------------------------

TEST(VoiceProfile, RecordReadsBackAndRefusesWhatIsNotAWholeRecordOfThisVersion) {
    EXPECT_EQ(VoiceProfile::parseRecord(VoiceProfile::recordText(someRecord)), someRecord);
    // The first three texts are not JSON objects at all. Each of the others breaks one rule in an
    // otherwise good record: a different version, a fraction of a millisecond, an unknown method,
    // a negative amount, and no amount.
    for (const char* text : {"", "[]", "not json",
                             R"({"version":2,"language":"en-US","method":"map","milliseconds":1,"heldOutWords":1,"plainErrors":1,"voiceErrors":1,"learned":1})",
                             R"({"version":1,"language":"en-US","method":"map","milliseconds":1.5,"heldOutWords":1,"plainErrors":1,"voiceErrors":1,"learned":1})",
                             R"({"version":1,"language":"en-US","method":"other","milliseconds":1,"heldOutWords":1,"plainErrors":1,"voiceErrors":1,"learned":1})",
                             R"({"version":1,"language":"en-US","method":"map","milliseconds":-1,"heldOutWords":1,"plainErrors":1,"voiceErrors":1,"learned":1})",
                             R"({"version":1,"language":"en-US","method":"map","heldOutWords":1,"plainErrors":1,"voiceErrors":1,"learned":1})"})
        EXPECT_FALSE(VoiceProfile::parseRecord(text)) << text;
    EXPECT_EQ(VoiceProfile::amountText(360000), "6 min");
    EXPECT_EQ(VoiceProfile::amountText(40400), "40 s");
    EXPECT_EQ(VoiceProfile::percentText(22, 120), "18 %");
    EXPECT_EQ(VoiceProfile::percentText(11, 120), "9 %");
}

TEST(VoiceProfile, DamagedOrForeignProfilesArePassedOverWithANote) {
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "default";
    EXPECT_FALSE(VoiceProfile::read(folder).profile);
    // Having no profile is the normal state of a new user, so the note stays empty; notes are for
    // profiles that exist and cannot be used.
    EXPECT_EQ(VoiceProfile::read(folder).note, "");

    fakeProfile(folder, someRecord);
    const auto found = VoiceProfile::read(folder);
    ASSERT_TRUE(found.profile) << found.note;
    EXPECT_EQ(found.profile->record, someRecord);
    EXPECT_EQ(found.profile->acoustic, folder / "acoustic");

    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* says;
    };
    // The lambdas hold the folder by reference and run only when called, after the loop has put a
    // whole profile back.
    const std::vector<Case> cases{
        {"older version", [&] { std::ofstream(folder / "voice.json") << R"({"version": 0})"; }, "another version"},
        {"garbage record", [&] { std::ofstream(folder / "voice.json") << "\x01\x02"; }, "damaged record"},
        {"no record", [&] { fs::remove(folder / "voice.json"); }, "has no record"},
        {"model file missing", [&] { fs::remove(folder / "acoustic" / "means"); }, "lacks its means"},
        {"model file empty", [&] { std::ofstream(folder / "acoustic" / "mdef", std::ios::trunc); }, "lacks its mdef"},
    };
    for (const auto& c : cases) {
        // Starting again from a whole profile leaves exactly one damage per case, so the note can
        // be tied to it.
        fs::remove_all(folder);
        fakeProfile(folder, someRecord);
        c.damage();
        const auto f = VoiceProfile::read(folder);
        EXPECT_FALSE(f.profile) << c.name;
        EXPECT_NE(f.note.find(c.says), std::string::npos) << c.name << ": " << f.note;
        EXPECT_NE(f.note.find("plain model"), std::string::npos) << f.note;
    }
}

TEST(VoiceProfile, InstallSwapsWholeProfilesAndForgetRemovesIt) {
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "default";
    auto second = someRecord;
    // The second profile differs in its record and, below, in one model file, so the checks can
    // tell that both parts came from the new folder.
    second.voiceErrors = 5;
    fakeProfile(fs::path(dir.path()) / "fresh1", someRecord);
    VoiceProfile::install(fs::path(dir.path()) / "fresh1", folder);
    EXPECT_EQ(VoiceProfile::read(folder).profile->record, someRecord);

    fakeProfile(fs::path(dir.path()) / "fresh2", second);
    std::ofstream(fs::path(dir.path()) / "fresh2" / "acoustic" / "means") << "new means";
    VoiceProfile::install(fs::path(dir.path()) / "fresh2", folder);
    EXPECT_EQ(VoiceProfile::read(folder).profile->record, second);
    EXPECT_EQ(slurp(folder / "acoustic" / "means"), "new means");
    // Nothing is left beside it: the old profile went with the swap.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(VoiceProfile::forget(folder));
    EXPECT_FALSE(fs::exists(folder));
    // Forgetting a profile that is not there is no error; the result only says whether there was
    // one to remove.
    EXPECT_FALSE(VoiceProfile::forget(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// A profile damaged on the disk since it was learned costs its help and
// nothing more: the words are recognised and timed with the plain model,
// the caller is told once why, and the profile is remembered as
// unreadable, its files left as they were, so that status can say why.
TEST(VoiceProfile, ADamagedProfileIsDoneWithoutAndRememberedAsUnreadable) {
    // Recordings and transcripts are parallel lists, so both need the same index.
    const fs::path wav = testing::librivoxRecordings()[1];
    std::vector<std::string> said;
    std::istringstream transcript(testing::librivoxTranscripts()[1]);
    for (std::string w; transcript >> w;) said.push_back(w);
    PocketSphinxEngine::Options noCache;
    noCache.cache.clear();
    // This run without any profile is the yardstick: recognition with a damaged profile must give
    // exactly the same words and times.
    const auto plain = PocketSphinxEngine(standardModelRoots(), noCache).transcribe(wav, "en-US", {}, {});
    ASSERT_FALSE(plain.empty());

    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> damage;
        const char* says;  // in the reason given
    };
    const std::vector<Case> cases{
        {"cut in half (the library reports it)", "means", testing::cutInHalf, "means"},
        {"garbled (the library ends the process)", "variances", testing::garble, "variances: "},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const fs::path folder = fs::path(dir.path()) / "default";
        testing::packagedProfile(folder);
        // The profile is read while it is whole and damaged only afterwards. The engine thus gets
        // a profile that passed the reading checks, and the damage shows up only when the model is
        // loaded.
        const auto profile = VoiceProfile::read(folder).profile;
        ASSERT_TRUE(profile) << c.name;
        c.damage(profile->acoustic / c.file);
        // Taken after the damage, so the later comparison shows that recognition neither repairs
        // nor deletes the damaged files.
        const auto before = contents(folder);

        std::vector<std::string> told;
        auto options = noCache;
        options.voiceUnusable = [&](const std::string& why) { told.push_back(why); };
        const PocketSphinxEngine engine(standardModelRoots(), VoiceProfile::engineOptions(*profile, options));
        EXPECT_EQ(engine.transcribe(wav, "en-US", {}, {}), plain) << c.name;
        ASSERT_EQ(told.size(), 1u) << c.name;
        EXPECT_NE(told[0].find(c.says), std::string::npos) << c.name << ": " << told[0];

        // Reading is refused now, although the same folder was accepted a moment ago: the failed
        // run has left a mark, and the note repeats the reason the caller was told.
        const auto found = VoiceProfile::read(folder);
        EXPECT_FALSE(found.profile) << c.name;
        EXPECT_NE(found.note.find("could not be read: " + told[0] + "; recognition uses the plain model."),
                  std::string::npos) << found.note;
        auto after = contents(folder);
        // Erasing by key returns 1 only if the mark was there, and it also takes the mark out of
        // the snapshot so that the rest can be compared.
        EXPECT_EQ(after.erase("unreadable.json"), 1u) << c.name;
        EXPECT_EQ(after, before) << c.name << ": the profile's files stay as they were";

        // Timing a script, over both of the aligner's passes.
        told.clear();
        ScriptAligner::Options aligning;
        aligning.voiceUnusable = [&](const std::string& why) { told.push_back(why); };
        // The aligner is handed the profile object from before, so the mark on the disk does not
        // stop it from trying the model again. It has to find the damage itself, and two passes
        // must still give one message.
        const auto timed =
            ScriptAligner::align(wav, said, "en-US", {}, {}, VoiceProfile::alignerOptions(*profile, aligning));
        ASSERT_EQ(timed.size(), said.size()) << c.name;
        EXPECT_GT(timed.back().start, timed.front().start) << c.name;
        EXPECT_EQ(told.size(), 1u) << c.name;
    }
    // A mark for a profile since replaced is no mark for the new one.
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "default";
    testing::packagedProfile(folder);
    auto replaced = *VoiceProfile::read(folder).profile;
    // The two profiles differ only in when they were learned, so a mark has to carry that value
    // and reading has to compare it with the record in place.
    replaced.record.learned -= 60;
    VoiceProfile::markUnreadable(replaced, "Failed to read it");
    EXPECT_TRUE(VoiceProfile::read(folder).profile);
}

// --- Learning ---------------------------------------------------------------

// The five LibriVox sentences (16 kHz WAV files), each a known line of its own recording.
std::vector<VoiceLearner::Recording> librivox() {
    std::vector<VoiceLearner::Recording> out;
    const auto files = testing::librivoxRecordings();
    const auto texts = testing::librivoxTranscripts();
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::string> words;
        std::istringstream in(texts[i]);
        for (std::string w; in >> w;) words.push_back(w);
        // The end of 1e9 s lies far beyond any recording, so one line covers the whole file
        // without its length being looked up.
        out.push_back({files[i], {{0, 1e9, words}}});
    }
    return out;
}

VoiceLearner::Options quick() {
    VoiceLearner::Options o;
    // The five recordings together hold well under a minute of speech while the default minimum is
    // 120 s, so without this learning would be refused.
    o.minimumSeconds = 0;
    o.cache.clear();  // nothing written to the user's cache
    return o;
}

// Lists whatever lies beside the profile, such as a working folder that was not cleaned up. The
// folder given has to exist, as the iterator throws otherwise.
std::vector<std::string> leftovers(const fs::path& voices) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(voices))
        if (e.path().filename() != "default") out.push_back(e.path().filename().string());
    return out;
}

TEST(VoiceLearner, LearnsFromKnownLinesAndKeepsTheProfileOnlyWhenItMeasuresBetter) {
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "Voices" / "default";
    std::vector<std::string> steps;
    const auto outcome = VoiceLearner::learn(
        librivox(), "en-US", folder, [&](const std::string& text, std::optional<double>) {
            // The same status text may come many times with a growing share done, so repeats in a
            // row are stored once.
            if (steps.empty() || steps.back() != text) steps.push_back(text);
        },
        {}, quick());
    const auto& r = outcome.record;
    EXPECT_EQ(r.language, "en-US");
    EXPECT_GT(r.heldOutWords, 5);
    EXPECT_GT(r.milliseconds, 10000);
    EXPECT_EQ(r.method, "bias") << "20 s of speech gets only the gentlest adaptation";
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Learning your voice…"), steps.end());
    const auto found = VoiceProfile::read(folder);
    // Which way the measurement goes is left open. What must hold is that the decision agrees with
    // the counts and with the disk: fewer errors than the plain model means the profile is there,
    // and a tie or worse means no folder is made.
    if (outcome.kept) {
        EXPECT_LT(r.voiceErrors, r.plainErrors);
        ASSERT_TRUE(found.profile) << found.note;
        EXPECT_EQ(found.profile->record, r);
    } else {
        EXPECT_GE(r.voiceErrors, r.plainErrors);
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_TRUE(leftovers(folder.parent_path()).empty());
}

// A profile in place that recognises the held-out lines better than the
// new one stays: learning from one project does not replace a profile
// learned from many with a weaker one. The lines are one sentence said
// five times, so the held-out line is that sentence whichever is held
// out. Through the worker program (a seam of the learner's options), the
// held-out check hears every word of it with the profile in place and
// nothing with the plain model; everything else is the real worker's. So
// the new profile beats the plain model, as a profile learned from little
// speech may, and only the profile in place tells it is no better.
TEST(VoiceLearner, AProfileInPlaceThatDoesBetterOnTheHeldOutLinesStays) {
    testing::TempDir dir;
    const fs::path voices = fs::path(dir.path()) / "Voices";
    fakeProfile(voices / "default", someRecord);
    const auto sentence = librivox()[1];
    const std::vector<VoiceLearner::Recording> recordings(5, sentence);
    SpeechModel plain;
    for (auto& m : findModels(standardModelRoots()))
        if (m.tag == "en-US") plain = m;
    ASSERT_FALSE(plain.acoustic.empty());

    // The doubled backslashes reach the script as \n, which printf turns into line ends. The text
    // becomes the format of printf inside single quotes, so the words must hold neither a percent
    // sign nor an apostrophe.
    std::string heard = "S 16000 1 1.000000\\n";
    for (const auto& w : sentence.lines[0].words) heard += "W 0 0.1000 0.2000 " + w + "\\n";
    heard += "U 0\\n";
    const fs::path worker = fs::path(dir.path()) / "worker";
    // The script looks at its joined arguments. The acoustic folder of the profile in place gets
    // the full sentence, the plain acoustic model followed by its language model gets a result
    // without words, and any other call goes to the real worker with its arguments untouched. The
    // space after each path keeps a longer path with the same beginning from matching. Results are
    // written to file descriptor 4.
    std::ofstream(worker) << "#!/bin/sh\n"
                          << "case \"$*\" in\n"
                          << "*\"--acoustic " << (voices / "default" / "acoustic").string() << " \"*)\n"
                          << "  printf '" << heard << "' >&4; exit 0;;\n"
                          << "*\"--acoustic " << plain.acoustic.string() << " --language-model "
                          << plain.languageModel.string() << " \"*)\n"
                          << "  printf 'S 16000 1 1.000000\\nU 0\\n' >&4; exit 0;;\n"
                          << "esac\n"
                          << "exec " << standardWorkerProgram().string() << " \"$@\"\n";
    // The stream above was a temporary and is closed by now, so the script is complete before it
    // is made executable and run.
    fs::permissions(worker, fs::perms::owner_all);
    auto options = quick();
    options.worker = worker;

    const auto outcome = VoiceLearner::learn(recordings, "en-US", voices / "default", {}, {}, options);
    const auto& r = outcome.record;
    // The plain model heard nothing, so every held-out word counts as a deletion and its errors
    // equal the number of words.
    EXPECT_EQ(r.plainErrors, r.heldOutWords);
    EXPECT_LT(r.voiceErrors, r.plainErrors) << "the new profile beats the plain model";
    // The profile in place heard every word, so no new profile can have fewer errors than it.
    EXPECT_EQ(outcome.currentErrors, std::optional<std::int64_t>(0));
    EXPECT_FALSE(outcome.kept);
    const auto found = VoiceProfile::read(voices / "default");
    ASSERT_TRUE(found.profile) << found.note;
    EXPECT_EQ(found.profile->record, someRecord) << "the profile in place stays";
    EXPECT_EQ(slurp(voices / "default" / "acoustic" / "means"), "old means");
    EXPECT_TRUE(leftovers(voices).empty());
    EXPECT_EQ(VoiceLearner::keptCurrentText(outcome),
              "Kept your current voice profile: on these held-out lines its errors are 0 %, the new one's " +
                  VoiceProfile::percentText(r.voiceErrors, r.heldOutWords) + ".");
}

TEST(VoiceLearner, TooLittleSpeechSaysHowMuchMoreIsNeeded) {
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "default";
    // A try block instead of EXPECT_THROW, because the amounts carried by the exception are
    // checked too. No options are passed, so the default minimum of 120 s applies.
    try {
        (void)VoiceLearner::learn(librivox(), "en-US", folder, {}, {});
        ADD_FAILURE() << "learned from seconds of speech";
    } catch (const VoiceLearner::NotEnoughSpeech& e) {
        EXPECT_GT(e.have, 10);
        EXPECT_LT(e.have, 60);
        EXPECT_EQ(e.need, 120);
        EXPECT_NE(std::string(e.what()).find("more is needed"), std::string::npos) << e.what();
    }
    // With the minimum at zero, having no recordings at all is still refused as too little speech.
    EXPECT_THROW((void)VoiceLearner::learn({}, "en-US", folder, {}, {}, quick()), VoiceLearner::NotEnoughSpeech);
    // No model is found for this language, which is a different error from too little speech.
    EXPECT_THROW((void)VoiceLearner::learn(librivox(), "xx-XX", folder, {}, {}, quick()), CaptionError);
    // A recording that is no sound file is named.
    testing::TempDir other;
    const fs::path text = fs::path(other.path()) / "notes.wav";
    std::ofstream(text) << "these are notes, not sound";
    auto recordings = librivox();
    recordings[1].wav = text;
    try {
        (void)VoiceLearner::learn(recordings, "en-US", folder, {}, {}, quick());
        ADD_FAILURE() << "learned from a text file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("notes.wav"), std::string::npos) << e.what();
    }
    // None of the failures above may leave a profile or a working folder behind.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(leftovers(folder.parent_path()).empty());
}

// A line whose text is not what its sound says (a wrong caption confirmed)
// is left out before anything is learned from it, and the count is told.
TEST(VoiceLearner, LinesWhoseWordsDoNotMatchTheSoundAreLeftOut) {
    testing::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "default";
    auto recordings = librivox();
    double all = 0;
    for (const auto& r : recordings) all += SpeechAudio::wavDuration(r.wav);
    // Swapping the words of two lines makes both wrong while the sound, its length and the total
    // number of words stay the same. Only a comparison of words with sound can find them.
    std::swap(recordings[0].lines[0].words, recordings[3].lines[0].words);
    auto options = quick();
    // Enough with every line, too little without two of them.
    options.minimumSeconds = all - 1;
    try {
        (void)VoiceLearner::learn(recordings, "en-US", folder, {}, {}, options);
        ADD_FAILURE() << "learned from lines whose words are wrong";
    } catch (const VoiceLearner::NotEnoughSpeech& e) {
        // Both swapped lines are counted, and the amount left is more than 5 s below the total, so
        // their speech is no longer included in it.
        EXPECT_EQ(e.leftOut, 2u);
        EXPECT_LT(e.have, all - 5);
        EXPECT_NE(std::string(e.what()).find("2 lines were left out"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(leftovers(folder.parent_path()).empty());
}

// A stop half way, a full disk and a missing tool leave the old profile whole.
TEST(VoiceLearner, OldProfileStaysWholeWhenLearningStopsOrFails) {
    const auto recordings = librivox();
    struct Case {
        const char* name;
        std::size_t disk;  // bytes of a tiny file system for the profiles; 0: none
        // Compared with the status text as a whole, so it has to match the learner's wording
        // exactly. If it did not, the stop would never be asked for and the case would fail.
        std::string stopAt;  // the status text at which to stop; empty: never
        fs::path sphinxtrain = "/usr/lib/sphinxtrain";
    };
    const std::vector<Case> cases{
        {"stopped while matching the lines to the sound", 0, "Matching the known lines to the speech…"},
        {"stopped while reading speech", 0, "Reading your speech…"},
        {"stopped while learning", 0, "Learning your voice…"},
        {"stopped while checking", 0, "Checking your voice on lines held out…"},
        {"disk full", 4 << 20, ""},
        {"tools missing", 0, "", "/nonexistent/sphinxtrain"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const fs::path voices = fs::path(dir.path()) / "Voices";
        fs::create_directories(voices);
        std::optional<testing::TinyDisk> disk;
        if (c.disk) {
            // Mounted over the folder before the old profile is written, so that profile lies on
            // the small disk (4 << 20 bytes, 4 MiB) and shares its space with the learning. The
            // disk is declared after the temporary folder and so is destroyed before it.
            disk.emplace(voices, c.disk);
            if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        fakeProfile(voices / "default", someRecord);
        const auto before = contents(voices / "default");
        std::stop_source stop;
        auto options = quick();
        options.sphinxtrain = c.sphinxtrain;
        const auto status = [&](const std::string& text, std::optional<double>) {
            // The stop is requested from inside the learner's own callback, which places it in a
            // known step without any timing.
            if (text == c.stopAt) stop.request_stop();
        };
        // Becomes true only when the exception fits the case, so learning that succeeds or fails
        // for another reason is caught as well.
        bool failed = false;
        try {
            (void)VoiceLearner::learn(recordings, "en-US", voices / "default", status, stop.get_token(), options);
        } catch (const Cancelled&) {
            failed = !c.stopAt.empty();
        } catch (const std::filesystem::filesystem_error& e) {
            // filesystem_error derives from runtime_error, so it has to be caught first or the
            // full disk would end up in the handler for the missing tools.
            failed = c.disk != 0;
        } catch (const std::runtime_error& e) {
            failed = c.sphinxtrain != "/usr/lib/sphinxtrain" && std::string(e.what()).find("sphinxtrain") != std::string::npos;
        }
        EXPECT_TRUE(failed) << c.name;
        // Compares file names and bytes, so a profile that was changed in part would show here
        // even if it could still be read.
        EXPECT_EQ(contents(voices / "default"), before) << c.name;
        EXPECT_TRUE(leftovers(voices).empty()) << c.name;
    }
}

}  // namespace
}  // namespace orvana
