// orvana-cli's speakers, as a user runs it: captions made with --speakers
// on two voices, inspect telling them, and the speakers found again with a
// count or taken away.
#include "fixtures/speech.h"
#include "model/project.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace orvana;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string cli = ORVANA_CLI;

// Reads the file afresh, so the checks see what the command left on disk.
Project projectIn(const fs::path& folder) {
    std::ifstream in(folder / "project.json", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return projectFromText(ss.str());
}

}  // namespace

TEST(CliSpeakers, CaptionsFindTwoVoicesAndTheSpeakersCommandFindsThemAgainOrTakesThemAway) {
    std::vector<fs::path> phrases;
    // Even phrases have one voice and odd ones the other, so k % 2 is also the speaker expected
    // below.
    for (int k = 0; k < 6; ++k) phrases.push_back(orvana::testing::spokenPhrase(k % 2 ? "en-us+f3" : "en-us+m3", k));
    const fs::path video = orvana::testing::speechVideo(phrases, 0.5);
    TempDir library;
    auto r = run({cli, "new", video.string(), "--library", library.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first line that new prints is the project's folder, which the later commands take.
    const fs::path folder = r.out.substr(0, r.out.find('\n'));

    r = run({cli, "transcribe", folder.string(), "--speakers", "--words", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    Project p = projectIn(folder);
    ASSERT_EQ(p.speakers.size(), 2u);
    EXPECT_TRUE(p.style.colourBySpeaker);
    EXPECT_EQ(p.speakers[0].name, "Speaker 1");
    // Each phrase's lines are one speaker's, the phrases taking turns.
    std::vector<double> starts{0};
    // A phrase's length comes from its file's size, and 0.5 is the gap given to speechVideo: a
    // file of 64044 bytes lasts 2 s, so the next phrase starts 2.5 s later.
    for (const auto& f : phrases) starts.push_back(starts.back() + double(fs::file_size(f) - 44) / 32000 + 0.5);
    for (const auto& line : p.lines) {
        // The first start after the line's middle, less one, is its phrase: with starts 0, 2.5 and
        // 5, a middle of 3 gives phrase 1. The middle is used so that slightly early or late line
        // edges do not matter.
        const auto phrase = std::upper_bound(starts.begin(), starts.end(), (line.start() + line.end()) / 2) - starts.begin() - 1;
        // Must hold before the next line dereferences it.
        ASSERT_TRUE(line.speaker);
        EXPECT_EQ(*line.speaker, phrase % 2) << line.start();
    }

    r = run({cli, "inspect", folder.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Speakers: 2\n  Speaker 1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Turns: 6\n  0:00"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Turns:"), std::string::npos) << "the project file stays the only output";

    // Order matters: the cases share one project, each starting from what the one before left, so
    // both searches that expect two speakers begin with none.
    struct Case {
        std::vector<std::string> options;
        std::size_t speakers;
        std::string said;
    } cases[] = {
        {{"--count", "1"}, 0, "Speakers: none"},
        {{}, 2, "Speakers: 2"},
        {{"--off"}, 0, "Speakers: none"},
        {{"--count", "auto"}, 2, "Speakers: 2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{cli, "speakers", folder.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        r = run(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares only the beginning, leaving the rest of the output free.
        EXPECT_EQ(r.out.substr(0, c.said.size()), c.said) << r.out;
        p = projectIn(folder);
        EXPECT_EQ(p.speakers.size(), c.speakers) << c.said;
        // Lines must agree with the list: all have a speaker, or none has.
        for (const auto& line : p.lines) EXPECT_EQ(line.speaker.has_value(), c.speakers > 0);
    }
    r = run({cli, "speakers", folder.string(), "--count", "7"});
    EXPECT_EQ(r.status, 2) << "a count past the most is refused";
}
