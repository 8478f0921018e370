/*
 * Checks the project model and its JSON file format, with the error texts and time labels shown
 * beside it. The main rule is that reading forgives: a missing, mistyped or out-of-range field
 * falls back or is clamped alone, and only text that is not a JSON object makes projectFromText
 * throw. Writing must keep every value exactly, so projects are written, read back and compared as
 * a whole. Optional features add a key only when used.
 */
#include "model/project.h"
#include "model/text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace orvana;
using nlohmann::json;

TEST(Project, EmptyObjectReadsAsDefaults) {
    Project p = projectFromJson(json::object());
    EXPECT_EQ(p.name, "Untitled");
    EXPECT_EQ(p.videoFile, "video.mov");
    EXPECT_EQ(p.maxWords, 4);
    EXPECT_EQ(p.aspect, Aspect::vertical);
    EXPECT_EQ(p.fill, FillMode::blur);
    EXPECT_EQ(p.quality, ExportQuality::hd);
    EXPECT_EQ(p.codec, VideoCodec::h264);
    EXPECT_TRUE(p.lines.empty());
    // With no dates in the file, both must come from a single reading of the clock, since two
    // readings could differ.
    EXPECT_EQ(p.created, p.updated);
    EXPECT_EQ(p.style, CaptionStyle{});
    EXPECT_EQ(p.languageID, "");
    // Each read without an id makes a new one, so two such projects are never taken for the same.
    EXPECT_NE(p.id, projectFromJson(json::object()).id);
}

TEST(Project, NewProject) {
    Project p;
    EXPECT_EQ(p.created, p.updated);
    // This reads the real clock, so 5 seconds are allowed between making the project and checking
    // it. A count from 1970 would already be above the upper bound below.
    EXPECT_NEAR(p.created.sinceReference, Date::now().sinceReference, 5);
    EXPECT_GT(p.created.sinceReference, 8e8) << "seconds since 2001, not since 1970";
    EXPECT_LT(p.created.sinceReference, 1.2e9);
}

TEST(Project, FieldsFallBackAndClamp) {
    struct Case {
        json in;
        // Whole numbers are held to 1–12, and 6.0 counts as whole. Text or a fraction is not a
        // usable value and gives the default 4 instead.
        int maxWords;
        // A trim is at least 0.1 s long. The start is settled first: with a duration of 10, 9.95
        // becomes 9.9, and the end 3 is then raised to 10. A video shorter than that, such as 0.05
        // s, is kept whole. A missing end becomes the duration, and a negative or unreadable
        // duration becomes 0, which leaves an empty trim.
        double duration, trimStart, trimEnd;
    };
    Case cases[] = {
        {{{"maxWords", 0}}, 1, 0, 0, 0},
        {{{"maxWords", 50}}, 12, 0, 0, 0},
        {{{"maxWords", "many"}}, 4, 0, 0, 0},
        {{{"maxWords", 6.0}}, 6, 0, 0, 0},
        {{{"maxWords", 6.5}}, 4, 0, 0, 0},
        {{{"duration", 30}}, 4, 30, 0, 30},
        {{{"duration", -5}, {"trimStart", 1}, {"trimEnd", 3}}, 4, 0, 0, 0},
        {{{"duration", 10}, {"trimStart", 9.95}, {"trimEnd", 3}}, 4, 10, 9.9, 10},
        {{{"duration", 10}, {"trimStart", -2}, {"trimEnd", 0}}, 4, 10, 0, 0.1},
        {{{"duration", 0.05}, {"trimStart", 3}, {"trimEnd", 7}}, 4, 0.05, 0, 0.05},
        {{{"duration", 10}, {"trimStart", 2}, {"trimEnd", 50}}, 4, 10, 2, 10},
        {{{"duration", "ten"}, {"trimEnd", 4}}, 4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Project p = projectFromJson(c.in);
        EXPECT_EQ(p.maxWords, c.maxWords) << c.in;
        EXPECT_DOUBLE_EQ(p.duration, c.duration) << c.in;
        // Sums such as 10 - 0.1 are not exact in binary, so the trim may differ in its last
        // digits.
        EXPECT_NEAR(p.trimStart, c.trimStart, 1e-12) << c.in;
        EXPECT_NEAR(p.trimEnd, c.trimEnd, 1e-12) << c.in;
    }
}

TEST(Project, TheCharacterLimitIsWrittenOnlyWhenSetAndReadForgivingly) {
    Project p;
    EXPECT_EQ(p.maxChars, 0) << "off unless chosen";
    EXPECT_FALSE(toJson(p).contains("maxChars")) << "a project without it writes the file older versions wrote";
    p.maxChars = 32;
    const json j = toJson(p);
    EXPECT_EQ(j["maxChars"], 32);
    EXPECT_EQ(projectFromText(projectFileText(p)), p);

    // A limit that is set is held to 12–60, so 5 becomes 12 and 400 becomes 60. Zero and negative
    // numbers mean off and must be sorted out before the clamping, or they would turn into 12.
    // Fractions and other types also read as off.
    struct Case {
        json value;
        int read;
    } cases[] = {
        {20, 20}, {12, 12}, {60, 60}, {5, 12}, {400, 60}, {40.0, 40}, {40.5, 0}, {0, 0}, {-7, 0},
        {"forty", 0}, {nullptr, 0}, {json::array({30}), 0},
    };
    for (const auto& c : cases) {
        // Each value goes into a fresh copy of the same file, so nothing else differs between the
        // cases.
        json file = j;
        file["maxChars"] = c.value;
        EXPECT_EQ(projectFromJson(file).maxChars, c.read) << c.value;
    }
    json older = j;
    older.erase("maxChars");
    EXPECT_EQ(projectFromJson(older).maxChars, 0) << "a file from before the limit";
}

TEST(Project, ClampTrimHandlesNonFiniteValues) {
    Project p;
    p.duration = 12;
    p.trimStart = std::numeric_limits<double>::quiet_NaN();
    p.trimEnd = std::numeric_limits<double>::infinity();
    // Every ordered comparison with NaN is false, so limits made of comparisons alone could let it
    // through. The values are set directly here, without going through the file reader.
    p.clampTrim();
    EXPECT_EQ(p.trimStart, 0);
    EXPECT_EQ(p.trimEnd, 12);
}

TEST(Project, EnumerationsReadTheirRawTextsOnly) {
    // The unknown aspect falls back to its own default, while the three known values beside it are
    // still read.
    Project p = projectFromJson(json{{"aspect", "cinema"}, {"codec", "hevc"}, {"fill", "fit"}, {"quality", "uhd"}});
    EXPECT_EQ(p.aspect, Aspect::vertical);
    EXPECT_EQ(p.codec, VideoCodec::hevc);
    EXPECT_EQ(p.fill, FillMode::fit);
    EXPECT_EQ(p.quality, ExportQuality::uhd);
    EXPECT_EQ(projectFromJson(json{{"aspect", "Square"}}).aspect, Aspect::vertical) << "case counts";
}

TEST(Project, VideoFileNeverLeavesTheProjectFolder) {
    // A name with a folder in it is refused as a whole and not shortened to its last part:
    // "sub/video.mp4" gives the default "video.mov". Dots matter only when they are the entire
    // name, which is why "..video.mkv" is accepted.
    for (const char* bad : {"../../etc/passwd", "/etc/passwd", "sub/video.mp4", "", ".", ".."})
        EXPECT_EQ(projectFromJson(json{{"videoFile", bad}}).videoFile, "video.mov") << bad;
    EXPECT_EQ(projectFromJson(json{{"videoFile", "video.mp4"}}).videoFile, "video.mp4");
    EXPECT_EQ(projectFromJson(json{{"videoFile", "..video.mkv"}}).videoFile, "..video.mkv");
}

TEST(Project, DamagedLinesOrStyleFallBackAlone) {
    // A list holding something that is not a line reads as no lines at all, unlike cuts, where
    // only the damaged entries are dropped. The name and duration are still read, and the missing
    // trimEnd is filled in from the duration.
    json j{{"name", "Trip"},
           {"lines", {{{"words", {{{"text", "hi"}}}}}, "not a line"}},
           {"style", "bold"},
           {"duration", 5}};
    Project p = projectFromJson(j);
    EXPECT_EQ(p.name, "Trip");
    EXPECT_TRUE(p.lines.empty());
    EXPECT_EQ(p.style, CaptionStyle{});
    EXPECT_EQ(p.trimEnd, 5);
}

TEST(Project, NotAnObjectIsAnError) {
    // The JSON library's own parse errors do not derive from std::runtime_error, so
    // projectFromText has to turn them into one for callers that catch only that.
    EXPECT_THROW((void)projectFromText("[1, 2]"), std::runtime_error);
    EXPECT_THROW((void)projectFromText("{\"name\": "), std::runtime_error);
    EXPECT_THROW((void)projectFromText(""), std::runtime_error);
    EXPECT_NO_THROW((void)projectFromText(" {\n} "));
}

TEST(Project, FileFormatRoundTripsWithSortedKeys) {
    Project p;
    // The quotes need escaping in JSON, and the emoji must come through as UTF-8.
    p.name = "Holiday \"best\" ✈️";
    p.duration = 12.345678901234567;
    // 0.1 + 0.2 is 0.30000000000000004, and the thirds below have no short form either. The
    // comparison is exact, so one digit too few in the file would fail the test.
    p.trimStart = 0.1 + 0.2;
    p.trimEnd = 11.999999999999998;
    p.languageID = "de-AT";
    p.maxWords = 7;
    p.aspect = Aspect::portrait;
    p.codec = VideoCodec::hevc;
    p.style = CaptionStyle::preset(StyleKind::typewriter);
    p.created = Date{787654321.123456789};
    p.updated = Date{787654399.987654321};
    Word w;
    w.text = "Straße";
    w.start = 1.0 / 3;
    w.end = 2.0 / 3;
    w.emphasis = true;
    p.lines.push_back({Uuid::random(), {w}});

    std::string text = projectFileText(p);
    EXPECT_EQ(projectFromText(text), p);

    json j = json::parse(text);
    std::vector<std::string> keys;
    // The parsed object sorts its keys whatever the text looked like, so this list shows which
    // keys were written. The order in the text itself is checked by the searches below.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Keys for features left unused, such as cuts, maxChars and vocabulary, are absent.
    EXPECT_EQ(keys, (std::vector<std::string>{"aspect", "codec", "created", "duration", "fill", "id", "languageID",
                                              "lines", "maxWords", "name", "quality", "style", "trimEnd",
                                              "trimStart", "updated", "videoFile"}));
    EXPECT_TRUE(j["maxWords"].is_number_integer());
    EXPECT_EQ(j["id"], p.id.text());
    EXPECT_NE(text.find("\n  \"codec\": \"hevc\""), std::string::npos) << "pretty printed";
    EXPECT_LT(text.find("\"emphasis\""), text.find("\"end\"")) << "nested keys sorted too";

    // The project's own words: written only when it has some, read forgivingly.
    p.vocabulary = {"Dashwood", "Kubernetes cluster"};
    text = projectFileText(p);
    EXPECT_EQ(projectFromText(text), p);
    j = json::parse(text);
    // Each extra entry tests one rule: 42 is not text, "dashwood" repeats a word in another case,
    // the next has a control character and the last is empty. Runs of spaces shrink to one, which
    // leaves the original two.
    j["vocabulary"] = json::array({"Dashwood", 42, "  Kubernetes   cluster ", "dashwood", "bad \x01 one", ""});
    EXPECT_EQ(projectFromJson(j).vocabulary, p.vocabulary);
    j["vocabulary"] = "Dashwood";
    EXPECT_TRUE(projectFromJson(j).vocabulary.empty());
}

// Which lines are known to be right: written only when some are, read
// forgivingly, and only ever naming the project's own lines, in their order.
TEST(Project, KnownLinesAreWrittenOnlyWhenThereAreSomeAndNameOnlyItsLines) {
    Project p;
    for (const char* text : {"one", "two", "three"}) p.lines.push_back({Uuid::random(), {Word{.text = text}}});
    // This looks the line up at the moment of the call, so after a line is erased the same index
    // would name a different one.
    const auto id = [&](std::size_t i) { return p.lines[i].id; };
    EXPECT_FALSE(toJson(p).contains("known"));

    // The ids are given out of order with a stranger among them. The result follows the order of
    // the lines and drops what belongs to none.
    p.markKnown({id(2), Uuid::random(), id(0)});
    EXPECT_EQ(p.known, (std::vector{id(0), id(2)}));
    EXPECT_TRUE(p.isKnown(id(2)));
    EXPECT_FALSE(p.isKnown(id(1)));
    EXPECT_EQ(p.knownLines(), (std::vector{p.lines[0], p.lines[2]}));
    EXPECT_EQ(projectFromText(projectFileText(p)), p);

    json j = toJson(p);
    struct Case {
        const char* name;
        json known;
        std::vector<Uuid> read;
    };
    const std::vector<Case> cases{
        {"as written", j["known"], {id(0), id(2)}},
        {"other ids, not strings, repeats", json::array({42, Uuid::random().text(), id(2).text(), "x", id(2).text()}),
         {id(2)}},
        {"lower case", json::array({text::lowercaseAscii(id(1).text())}), {id(1)}},
        {"not an array", id(0).text(), {}},
    };
    // The same rules hold for ids from a file: repeats count once, anything that is not one of the
    // project's ids is skipped, and the case of the letters does not matter.
    for (const auto& c : cases) {
        j["known"] = c.known;
        EXPECT_EQ(projectFromJson(j).known, c.read) << c.name;
    }
    // A line that goes is no longer known.
    p.lines.erase(p.lines.begin());
    // Erasing a line leaves its id in known until markKnown runs. Called without ids it adds
    // nothing and only drops those whose lines are gone, here the first, so the id of "three"
    // remains.
    p.markKnown();
    EXPECT_EQ(p.known, (std::vector{p.lines[1].id}));
    p.markAllKnown();
    EXPECT_EQ(p.knownLines(), p.lines);

    // Whether the voice profile made the lines: written only when it did.
    EXPECT_FALSE(toJson(p).contains("madeWithVoice"));
    p.madeWithVoice = true;
    EXPECT_EQ(toJson(p)["madeWithVoice"], true);
    EXPECT_EQ(projectFromText(projectFileText(p)), p);
    // Only a JSON boolean counts; other types read as false.
    j["madeWithVoice"] = "yes";
    EXPECT_FALSE(projectFromJson(j).madeWithVoice);
}

TEST(Project, ReadsLowerCaseIds) {
    Project p = projectFromJson(json{{"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}});
    // Ids are read in either case but written in capitals, so the text differs from the file's
    // while the id is the same.
    EXPECT_EQ(p.id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(Project, FileStem) {
    // Characters that do not belong in a file name each become a space, and then the ends are
    // trimmed. "Trip: day 1" therefore keeps two spaces in the middle, and a name of slashes alone
    // ends up empty and becomes "Captions". What is left is cut to 80 characters.
    struct {
        std::string name, stem;
    } cases[] = {
        {"Holiday", "Holiday"},
        {"/ // \\ ", "Captions"},
        {"", "Captions"},
        {"Trip: day 1", "Trip  day 1"},
        {"  a?b*c  ", "a b c"},
        {"\tline\nbreak\r", "line break"},
        {std::string(100, 'x'), std::string(80, 'x')},
    };
    for (const auto& c : cases) {
        Project p;
        p.name = c.name;
        EXPECT_EQ(p.fileStem(), c.stem) << c.name;
    }
    Project flags;
    flags.name.clear();
    for (int i = 0; i < 90; ++i) flags.name += "🇩🇪";  // two scalars, one character each
    // Each flag takes 8 bytes in UTF-8, so 80 of the 90 make 640 bytes. A cut by bytes or scalars
    // could split a flag in half.
    EXPECT_EQ(flags.fileStem().size(), 80u * 8u) << "cut by characters, not bytes or scalars";
}

TEST(CaptionError, Messages) {
    // The detail given when the error is made goes into the sentence as it stands; the errors
    // without one have a fixed text.
    EXPECT_EQ(CaptionError::languageNotSupported("German").message(),
              "Speech in German cannot be turned into captions on this device yet.");
    EXPECT_EQ(CaptionError::exportFailed("disk full").message(), "The video could not be made: disk full");
    EXPECT_EQ(CaptionError::copyFailed("No space left on device").message(),
              "The video could not be copied into the app: No space left on device");
    EXPECT_EQ(CaptionError::notAVideo().message(), "This file is not a video that can be opened.");
    EXPECT_EQ(CaptionError::noAudio().message(),
              "This video has no sound, so there is nothing to turn into captions.");
    EXPECT_EQ(CaptionError::noSpeech().message(),
              "No speech was heard in this video. Check the language, or type captions in by hand.");
    EXPECT_EQ(CaptionError::speechNotAllowed().message(),
              "Orvana may not listen to speech. Allow Speech Recognition for it in Settings, then try again.");
    EXPECT_EQ(CaptionError::speechUnavailable().message(),
              "Speech recognition is not available on this device right now. Please try again in a moment.");
    // what() carries the same sentence, so code that catches a plain std::exception can show it
    // too.
    EXPECT_STREQ(CaptionError::notAVideo().what(), "This file is not a video that can be opened.");
}

TEST(TimeLabel, FormatsMinutesSecondsAndTenths) {
    // Values are cut off and never rounded up: 65.37 shows 5.3 and 59.99 shows 59.9, not a minute.
    // Minutes run on past 60 with no hours, so 7322.5 is 122 minutes and 2.5 seconds. Negative and
    // non-finite times show as zero.
    struct {
        double s;
        bool tenths;
        const char* label;
    } cases[] = {
        {65.37, false, "1:05"},  {65.37, true, "1:05.3"}, {3600, false, "60:00"},
        {0, true, "0:00.0"},     {59.99, true, "0:59.9"}, {-4, false, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), true, "0:00.0"},
        {std::numeric_limits<double>::infinity(), false, "0:00"},
        {7322.5, true, "122:02.5"},
    };
    for (auto c : cases) EXPECT_EQ(timeLabel(c.s, c.tenths), c.label) << c.s;
}
