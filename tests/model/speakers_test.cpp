/*
 * Checks how speakers are attached to caption lines and what follows from it in the rest of the
 * model. Speakers::assign turns timed turns into numbered speakers and splits lines where the
 * voice changes. The other tests start from lines that already carry a number, which is an index
 * into the project's list of speakers. They check that regrouping, reassigning, merging and saving
 * keep numbers and list in step, and that styles and subtitle files show who speaks.
 */
#include "model/builder.h"
#include "model/line_breaks.h"
#include "model/project.h"
#include "model/speakers.h"
#include "model/subtitles.h"
#include "support/words.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvana;
using orvana::testing::word;
using json = nlohmann::json;

namespace {

// Each call makes a new random id, so tests that compare ids or expect unchanged lines work from a
// copy of one list and do not build it twice.
CaptionLine line(std::vector<Word> words, std::optional<int> speaker = std::nullopt) {
    return CaptionLine{Uuid::random(), std::move(words), speaker};
}

// Adds " @n" when a speaker is set. The test is whether there is a number, not what it is, so
// speaker 0 shows as "@0" and a line of nobody shows its text alone.
std::vector<std::string> texts(const std::vector<CaptionLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text() + (l.speaker ? " @" + std::to_string(*l.speaker) : ""));
    return out;
}

// Two people, the second answering inside the first's line.
std::vector<CaptionLine> interview() {
    // The voice changes between "me.", which ends at 1.0, and "Well,", which starts at 1.4, so the
    // first line has to be cut inside.
    return {line({word("So", 0, 0.3), word("tell", 0.3, 0.6), word("me.", 0.6, 1.0), word("Well,", 1.4, 1.8)}),
            line({word("it", 1.9, 2.1), word("began", 2.1, 2.5)}),
            line({word("Really?", 3.2, 3.8)})};
}

}  // namespace

TEST(Speakers, WordsGoToTheTurnThatHoldsThemAndLinesSplitWhereTheVoiceChanges) {
    // The search numbers speakers its own way; the project numbers them as heard.
    const std::vector<SpeakerTurn> turns{{0, 1.2, 4}, {1.2, 3.0, 1}, {3.0, 4.0, 4}};
    const auto lines = interview();
    // The turns say 4, 1, 4; in order of first hearing these become 0, 1, 0.
    const auto got = Speakers::assign(lines, turns);
    EXPECT_EQ(texts(got.lines), (std::vector<std::string>{"So tell me. @0", "Well, @1", "it began @1", "Really? @0"}));
    // The first part of a split line keeps the id and the rest gets another, so ids stay unique.
    EXPECT_EQ(got.lines[0].id, lines[0].id);
    EXPECT_NE(got.lines[1].id, lines[0].id);
    ASSERT_EQ(got.speakers.size(), 2u);
    EXPECT_EQ(got.speakers[1].name, "Speaker 2");
    EXPECT_NE(got.speakers[0].colour, got.speakers[1].colour);
    // Neighbouring lines of one speaker make one turn: "Well," from 1.4 and "it began" up to 2.5
    // give 1.4 to 2.5. The times come from the words, so the first turn ends at 1.0 and not at the
    // 1.2 that was passed in.
    EXPECT_EQ(Speakers::turns(got.lines),
              (std::vector<SpeakerTurn>{{0, 1.0, 0}, {1.4, 2.5, 1}, {3.2, 3.8, 0}}));

    // A word between turns takes the nearest; a speaker with no words is dropped.
    const auto gap = Speakers::assign(lines, {{0, 1.1, 2}, {1.5, 2.6, 0}, {2.7, 2.8, 5}, {3.5, 4, 2}});
    // Speaker 5 has only 2.7 to 2.8, between "began" ending at 2.5 and "Really?" starting at 3.2.
    // With no words it takes up no number, and the remaining 2 and 0 become 0 and 1.
    EXPECT_EQ(texts(gap.lines), (std::vector<std::string>{"So tell me. @0", "Well, @1", "it began @1", "Really? @0"}));
    EXPECT_EQ(gap.speakers.size(), 2u);

    // One voice, or no turns at all: no speakers, the lines as they were.
    for (const auto& one : {std::vector<SpeakerTurn>{{0, 4, 3}}, std::vector<SpeakerTurn>{}}) {
        auto stale = lines;
        // A number left from an earlier assignment must be cleared too, since the speaker list
        // comes back empty and the number would point at nothing.
        stale[2].speaker = 1;
        const auto alone = Speakers::assign(stale, one);
        EXPECT_TRUE(alone.speakers.empty());
        EXPECT_EQ(alone.lines, lines);
    }
}

TEST(Speakers, RegroupingAndReadableBreaksNeverJoinTwoVoices) {
    std::vector<CaptionLine> lines{line({word("one", 0, 0.2), word("two", 0.2, 0.4)}, 0),
                                   line({word("three", 0.4, 0.6)}, 1),
                                   line({word("four", 0.6, 0.8), word("five", 0.8, 1.0)}, 1)};
    // All five words would fit into six, so only the change of voice keeps two lines apart. The
    // last two lines share speaker 1 and do join.
    EXPECT_EQ(texts(CaptionBuilder::regroup(lines, 6, 0)),
              (std::vector<std::string>{"one two @0", "three four five @1"}));
    EXPECT_EQ(texts(CaptionBuilder::regroupReadably(lines, "en-US", 6, 0)),
              (std::vector<std::string>{"one two @0", "three four five @1"}));
    // Only the line at index 2 comes apart, and both halves keep its speaker.
    EXPECT_EQ(texts(CaptionBuilder::split(lines, 2, 0)),
              (std::vector<std::string>{"one two @0", "three @1", "four @1", "five @1"}));
}

TEST(Speakers, ReassigningAndMergingKeepTheListAndLinesInStep) {
    std::vector<CaptionLine> lines{line({word("a", 0, 1)}, 0), line({word("b", 1, 2)}, 1),
                                   line({word("c", 2, 3)}, 1), line({word("d", 3, 4)}, 2),
                                   line({word("e", 4, 5)}, 1)};
    // The arguments after the lines are the line's index, the new speaker and the number of
    // speakers in the list. With Reach::line only "b" changes.
    EXPECT_EQ(texts(Speakers::reassign(lines, 1, 2, 3, Speakers::Reach::line)),
              (std::vector<std::string>{"a @0", "b @2", "c @1", "d @2", "e @1"}));
    // The rest of the turn is the unbroken run of the same speaker: "b" and "c" change, while "e"
    // stays because "d" lies between, though it had the same number.
    EXPECT_EQ(texts(Speakers::reassign(lines, 1, 0, 3, Speakers::Reach::restOfTurn)),
              (std::vector<std::string>{"a @0", "b @0", "c @0", "d @2", "e @1"}));
    // With three speakers the valid numbers are 0 to 2, so asking for 3 changes nothing.
    EXPECT_EQ(Speakers::reassign(lines, 1, 3, 3, Speakers::Reach::line), lines);

    auto speakers = Speakers::defaults(3);
    speakers[2].name = "Ada";
    auto merged = lines;
    // Speaker 0 goes into speaker 2 and its entry is removed, so the later numbers move down by
    // one: 1 becomes 0 and 2 becomes 1. "a" therefore ends as 1, and the name "Ada" moves with its
    // entry.
    Speakers::mergeInto(speakers, merged, 0, 2);
    EXPECT_EQ(texts(merged), (std::vector<std::string>{"a @1", "b @0", "c @0", "d @1", "e @0"}));
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_EQ(speakers[1].name, "Ada");
    // Down to one voice: no speakers at all.
    Speakers::mergeInto(speakers, merged, 1, 0);
    EXPECT_TRUE(speakers.empty());
    EXPECT_EQ(texts(merged), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(Speakers, TheFileHoldsThemOnlyWhenThereAreSomeAndReadsOddOnesAsNobody) {
    Project p;
    p.duration = 10, p.trimEnd = 10;
    p.lines = interview();
    json plain = toJson(p);
    // The keys are left out altogether when there is nothing to say, not written as empty or
    // false.
    EXPECT_FALSE(plain.contains("speakers"));
    EXPECT_FALSE(plain["lines"][0].contains("speaker"));
    EXPECT_FALSE(plain["style"].contains("colourBySpeaker"));

    auto assigned = Speakers::assign(p.lines, {{0, 1.2, 0}, {1.2, 3.0, 1}, {3.0, 4.0, 0}});
    p.lines = assigned.lines, p.speakers = assigned.speakers;
    // The comma and quotes make the name depend on escaping when it goes through text and back.
    p.speakers[0].name = "Ann, \"the host\"";
    p.style.colourBySpeaker = true;
    EXPECT_EQ(projectFromText(projectFileText(p)), p);

    // Edited by hand: a line naming a speaker the list lacks, a list of one.
    json odd = toJson(p);
    odd["lines"][1]["speaker"] = 7;
    odd["lines"][2]["speaker"] = "two";
    const Project read = projectFromJson(odd);
    EXPECT_EQ(read.lines[1].speaker, std::nullopt);
    EXPECT_EQ(read.lines[2].speaker, std::nullopt);
    EXPECT_EQ(read.lines[3].speaker, 0);
    // A list of one counts as no speakers, so the lines must lose their numbers with it, even
    // those that pointed at the one entry left.
    odd["speakers"] = json::array({odd["speakers"][0]});
    const Project lone = projectFromJson(odd);
    EXPECT_TRUE(lone.speakers.empty());
    for (const auto& l : lone.lines) EXPECT_EQ(l.speaker, std::nullopt);
    EXPECT_FALSE(toJson(lone).contains("speakers"));
}

TEST(Speakers, EachStyleShowsTheSpeakersColourWhereItLooksRight) {
    const RGBA colour{0.2, 0.4, 0.6, 1};
    for (StyleKind kind : allStyleKinds) {
        const CaptionStyle plain = CaptionStyle::preset(kind);
        const CaptionStyle s = Speakers::styled(plain, colour);
        // These four kinds show the speaker in the highlight; the other kinds show it in the text
        // colour.
        const bool spoken = kind == StyleKind::karaoke || kind == StyleKind::pop || kind == StyleKind::bigWord ||
                            kind == StyleKind::lowerThird;
        // Only red, green and blue come from the speaker. The opacity stays the preset's, so a
        // see-through style does not turn solid.
        EXPECT_EQ(spoken ? s.highlight : s.text, (RGBA{0.2, 0.4, 0.6, (spoken ? plain.highlight : plain.text).a}))
            << rawText(kind);
        EXPECT_EQ(spoken ? s.text : s.highlight, spoken ? plain.text : plain.highlight) << rawText(kind);
    }

}

TEST(Speakers, SubtitleFilesNameWhoSpeaks) {
    std::vector<CaptionLine> lines{line({word("Hello", 0, 1)}, 0), line({word("there", 1, 2)}, 0),
                                   line({word("Hi", 2, 3)}, 1), line({word("again", 3, 4)})};
    auto speakers = Speakers::defaults(2);
    speakers[0].name = "Ann <host> & co";
    speakers[1].name = "Bo";

    // In WebVTT every cue of a known speaker carries a voice tag, also when the speaker has not
    // changed. The name is escaped, since a bare "<" or "&" would be read as markup; the line of
    // nobody gets no tag.
    EXPECT_EQ(SubtitleWriter::vtt(lines, 0, 10, SubtitleWriter::Timing::lines, speakers),
              "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<v Ann &lt;host&gt; &amp; co>Hello\n\n"
              "00:00:01.000 --> 00:00:02.000\n<v Ann &lt;host&gt; &amp; co>there\n\n"
              "00:00:02.000 --> 00:00:03.000\n<v Bo>Hi\n\n00:00:03.000 --> 00:00:04.000\nagain\n");
    EXPECT_NE(SubtitleWriter::vtt(lines, 0, 10, SubtitleWriter::Timing::words, speakers).find("\n<v Bo>Hi\n"),
              std::string::npos);

    // SRT names nobody unless the last argument asks for it, even when speakers are passed.
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10, speakers), SubtitleWriter::srt(lines, 0, 10));
    // Names are in capitals and given only where the speaker changes, so "there" has none. They
    // are not escaped here.
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10, speakers, true),
              "1\n00:00:00,000 --> 00:00:01,000\nANN <HOST> & CO: Hello\n\n2\n00:00:01,000 --> 00:00:02,000\nthere\n\n"
              "3\n00:00:02,000 --> 00:00:03,000\nBO: Hi\n\n4\n00:00:03,000 --> 00:00:04,000\nagain\n");

    Project p;
    p.duration = 10, p.trimEnd = 10;
    p.lines = lines;
    p.speakers = speakers;
    p.speakers[1].name = "Ann <host> & co";  // two of one name still get a style each
    p.style.colourBySpeaker = true;
    // Each speaker gets a style, and lines refer to styles by name, so the second "Ann <host> &
    // co" needs the added 2. In a dialogue line the style comes first and the plain name after it;
    // a line of nobody uses Default and an empty name.
    const std::string ass = SubtitleWriter::ass(p, {1080, 1920}, {"Inter-Black", 1.2});
    EXPECT_NE(ass.find("\nStyle: Default,"), std::string::npos);
    EXPECT_NE(ass.find("\nStyle: Ann <host> & co,"), std::string::npos);
    EXPECT_NE(ass.find("\nStyle: Ann <host> & co 2,"), std::string::npos);
    EXPECT_NE(ass.find(",Ann <host> & co 2,Ann <host> & co,0,0,0,,"), std::string::npos);
    EXPECT_NE(ass.find(",Default,,0,0,0,,"), std::string::npos);
}
