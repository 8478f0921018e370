// orvana-cli's project commands, run as a user would run them.
#include "model/project.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace orvana;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

TEST(CliInspect, PrintsTheProjectAsTheApplicationReadsIt) {
    TempDir tmp;
    fs::path folder = fs::path(tmp.path()) / "5A6B7C8D-0000-4000-8000-000000000001";
    fs::create_directories(folder);
    write(folder / "project.json",
          R"({"id": "11111111-2222-4333-8444-555555555555", "name": "Trip", "maxWords": 40,
              "duration": 10, "trimStart": 9.95, "videoFile": "../../secret"})");
    auto r = run({ORVANA_CLI, "inspect", folder.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Project p = projectFromText(r.out);
    EXPECT_EQ(p.id.text(), "5A6B7C8D-0000-4000-8000-000000000001") << "the folder's name wins";
    EXPECT_EQ(p.name, "Trip");
    EXPECT_EQ(p.maxWords, 12);
    EXPECT_DOUBLE_EQ(p.trimStart, 9.9);
    EXPECT_EQ(p.trimEnd, 10);
    EXPECT_EQ(p.videoFile, "video.mov");
    EXPECT_EQ(r.out, projectFileText(p));

    auto direct = run({ORVANA_CLI, "inspect", (fs::path(tmp.path()) / "plain.json").string()});
    EXPECT_EQ(direct.status, 1);
    EXPECT_NE(direct.err.find("plain.json"), std::string::npos);
}

TEST(CliInspect, ReportsBadFilesWithoutTouchingThem) {
    TempDir tmp;
    fs::path file = fs::path(tmp.path()) / "project.json";
    for (std::string bad : {"[1,2,3]", "{\"name\":", ""}) {
        write(file, bad);
        auto r = run({ORVANA_CLI, "inspect", file.string()});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_FALSE(r.err.empty());
        std::ifstream in(file);
        std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, bad);
    }
    EXPECT_EQ(run({ORVANA_CLI, "inspect"}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "inspect", "--bogus", file.string()}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "nonsense"}).status, 2);
    auto help = run({ORVANA_CLI, "inspect", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: orvana-cli inspect"), std::string::npos);
}

TEST(CliSubtitles, WritesTheTrimmedCaptions) {
    TempDir tmp;
    fs::path folder = fs::path(tmp.path()) / "p";
    fs::create_directories(folder);
    write(folder / "project.json", R"({"duration": 20, "trimStart": 5, "trimEnd": 10, "lines": [
        {"words": [{"text": "before", "start": 1, "end": 2}]},
        {"words": [{"text": "inside", "start": 6, "end": 7}, {"text": "🎉", "start": 7, "end": 7.5}]}]})");
    auto srt = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "srt"});
    ASSERT_EQ(srt.status, 0) << srt.err;
    EXPECT_EQ(srt.out, "1\n00:00:01,000 --> 00:00:02,500\ninside\n");

    fs::path out = fs::path(tmp.path()) / "captions.vtt";
    auto vtt = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "vtt", "-o", out.string()});
    ASSERT_EQ(vtt.status, 0) << vtt.err;
    EXPECT_EQ(vtt.out, "");
    std::ifstream in(out);
    std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\ninside\n");

    EXPECT_EQ(run({ORVANA_CLI, "subtitles", folder.string(), "--format", "ass"}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "subtitles", folder.string()}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "subtitles", (fs::path(tmp.path()) / "none").string(), "--format", "srt"}).status, 1);
}
