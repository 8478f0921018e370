// Learning the voice in the background: what counts as new known speech,
// what is remembered as learned from, and a stop half way.
#include "editor/voice_training.h"

#include "fixtures/speech.h"
#include "library/store.h"
#include "model/builder.h"
#include "speech/audio.h"
#include "support/process.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;

constexpr int wait = 120000;  // ms learning may take on a loaded machine; never reached when all is well

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = slurp(e.path());
    return out;
}

class VoiceTrainingTest : public ::testing::Test {
protected:
    testing::TempDir library, data;
    ProjectStore store{fs::path(library.path())};
    fs::path profile = fs::path(data.path()) / "Voices" / "default";

    // A project of the five LibriVox sentences, a line each, with the
    // sentences' words spread over their sound; lines `known` are known.
    Project sentences(const std::vector<std::size_t>& known) {
        const double gap = 0.5;
        Project p = ProjectStore::makeProject(testing::speechVideo(testing::librivoxRecordings(), gap), store.root(),
                                              false);
        p.languageID = "en-US";
        double at = 0;
        const auto transcripts = testing::librivoxTranscripts();
        const auto recordings = testing::librivoxRecordings();
        for (std::size_t i = 0; i < recordings.size(); ++i) {
            const double length = SpeechAudio::wavDuration(recordings[i]);
            std::vector<std::string> words;
            std::istringstream in(transcripts[i]);
            for (std::string w; in >> w;) words.push_back(w);
            p.lines.push_back({Uuid::random(), CaptionBuilder::retime(words, at + 0.1, at + length - 0.1)});
            at += length + gap;
        }
        std::vector<Uuid> ids;
        for (const std::size_t i : known) ids.push_back(p.lines[i].id);
        p.markKnown(ids);
        store.add(p);
        return p;
    }

    VoiceTraining::Options options(double newSeconds, double minimumSeconds) const {
        VoiceTraining::Options o;
        o.profile = profile;
        o.newSeconds = newSeconds;
        o.learner.minimumSeconds = minimumSeconds;
        o.learner.cache.clear();
        return o;
    }

    static double seconds(const std::vector<CaptionLine>& lines) {
        double s = 0;
        for (const auto& l : lines) s += l.end() - l.start();
        return s;
    }
};

// Only known lines count, each until it has been learned from (the profile
// kept or not), and that is remembered for the next run; a project whose
// video is gone gives nothing and is not counted as learned.
TEST_F(VoiceTrainingTest, LearnsOnceEnoughKnownSpeechIsNewAndRemembersWhatItLearnedFrom) {
    Project p = sentences({0, 1, 3});
    Project gone = sentences({2});
    fs::remove(store.root() / gone.id.text() / gone.videoFile);
    const double known = seconds(p.knownLines()) + seconds(gone.knownLines());
    ASSERT_GT(known, 10);

    {
        VoiceTraining waiting(options(known + 1, 0), nullptr);
        EXPECT_NEAR(waiting.newSeconds(store.projects()), known, 1e-6);
        waiting.consider(store.projects(), store.root());
        EXPECT_FALSE(waiting.learning());
    }

    // Learning is refused for too little speech here, which is quick and
    // still counts as learning from the lines.
    VoiceTraining training(options(known - 1, 1000), nullptr);
    QSignalSpy finished(&training, &VoiceTraining::finished);
    training.consider(store.projects(), store.root());
    EXPECT_TRUE(training.learning());
    ASSERT_TRUE(finished.wait(wait));
    EXPECT_FALSE(finished.front().front().toBool());
    EXPECT_FALSE(training.learning());
    EXPECT_TRUE(training.status().contains("more is needed")) << training.status().toStdString();
    EXPECT_NEAR(training.newSeconds(store.projects()), seconds(gone.knownLines()), 1e-6);
    EXPECT_FALSE(fs::exists(profile));

    // Remembered beside the profile, for the next run.
    VoiceTraining next(options(1, 1000), nullptr);
    EXPECT_NEAR(next.newSeconds(store.projects()), seconds(gone.knownLines()), 1e-6);
    p.markKnown({p.lines[4].id});
    store.add(p);
    EXPECT_NEAR(next.newSeconds(store.projects()),
                seconds({p.lines[4]}) + seconds(gone.knownLines()), 1e-6);
}

// Stopping the app while it learns leaves the old profile as it was and
// nothing of the learning behind, and does not count the lines as learned.
TEST_F(VoiceTrainingTest, StoppingHalfWayLeavesTheOldProfileWhole) {
    const Project p = sentences({0, 1, 2, 3, 4});
    fs::create_directories(profile / "acoustic");
    for (const char* name : {"mdef", "feat.params", "means", "variances", "mixture_weights", "transition_matrices"})
        std::ofstream(profile / "acoustic" / name) << "old " << name;
    std::ofstream(profile / "voice.json")
        << VoiceProfile::recordText({1, "en-US", "map", 360000, 120, 22, 11, 1800000000});
    const auto before = contents(profile);

    auto training = std::make_unique<VoiceTraining>(options(1, 0), nullptr);
    training->consider(store.projects(), store.root());
    ASSERT_TRUE(QTest::qWaitFor([&] { return training->status() == "Matching the known lines to the speech…"; }, wait))
        << training->status().toStdString();
    training.reset();  // the window closes

    EXPECT_EQ(contents(profile), before);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(profile.parent_path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"default"});
    EXPECT_NEAR(VoiceTraining(options(1, 0), nullptr).newSeconds(store.projects()), seconds(p.lines), 1e-6);
}

}  // namespace
}  // namespace orvana
