/*
 * Checks how a list of cuts turns a trimmed source video into a shorter output. Cuts::timeline
 * works out the pieces that stay, each with its source start and end and the output time where it
 * begins, and toOutput and toSource convert times through those pieces. Cuts::onOutput moves
 * caption words the same way, and Cuts::asOutput applies it to a whole project. The remaining
 * tests cover which cuts are refused with a message, how filler words are told apart, and how cuts
 * survive being saved in and read from a project's JSON.
 */
#include "model/cuts.h"
#include "model/project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace orvana;
using nlohmann::json;

namespace {

// Most tests here care only about times, so the kind is fixed; a filler cut is written out in full
// where the kind matters.
Cut pause(double s, double e) { return Cut{s, e, CutKind::pause}; }

Word word(std::string text, double s, double e) {
    Word w;
    w.text = std::move(text);
    w.start = s;
    w.end = e;
    return w;
}

}  // namespace

// Trim 1…9 with cuts 2…3 and 5…5.5: pieces 1–2 → 0–1, 3–5 → 1–3, 5.5–9 → 3–6.5.
TEST(CutTimeline, MapsSourceToOutputAndBack) {
    // The later cut is given first, so timeline has to put the cuts in order itself. The length is
    // the 8 s of the trim less 1 s and 0.5 s.
    const auto t = Cuts::timeline(1, 9, {pause(5, 5.5), pause(2, 3)});
    ASSERT_EQ(t.pieces.size(), 3u);
    EXPECT_DOUBLE_EQ(t.length(), 6.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A moment inside a cut lands on the join that replaced it: 2.5 gives 1 and 5.25 gives 3.
    // Times before the trim are held at 0, times after it at the full length 6.5, and NaN counts
    // as the start.
    struct {
        double source, output;
    } toOutput[] = {
        {0, 0},      {1, 0},     {1.5, 0.5}, {2, 1},   {2.5, 1},  {3, 1},  {4, 2},
        {5.25, 3},   {5.5, 3},   {8, 5.5},   {9, 6.5}, {20, 6.5}, {nan, 0},
    };
    for (auto c : toOutput) EXPECT_NEAR(t.toOutput(c.source), c.output, 1e-12) << c.source;
    // At a join the output time belongs to the piece that begins there, so 1 gives 3 and not 2,
    // and 3 gives 5.5 and not 5. Times outside the output are held at the trim's ends, 1 and 9.
    struct {
        double output, source;
    } toSource[] = {
        {-1, 1}, {0, 1}, {0.5, 1.5}, {1, 3}, {2.999, 4.999}, {3, 5.5}, {5.5, 8}, {6.5, 9}, {7, 9}, {nan, 1},
    };
    for (auto c : toSource) EXPECT_NEAR(t.toSource(c.output), c.source, 1e-9) << c.output;
    // Every kept moment goes there and back unchanged.
    for (double s = 1; s < 9; s += 0.05) {
        // A cut includes its start but not its end. Source 2 maps to output 1, which maps back to
        // 3, so 2 cannot make the round trip while 3 can.
        bool cut = (s >= 2 && s < 3) || (s >= 5 && s < 5.5);
        if (!cut) {
            EXPECT_NEAR(t.toSource(t.toOutput(s)), s, 1e-9) << s;
        }
    }
}

TEST(CutTimeline, PiecesForLayoutsOfCuts) {
    struct Case {
        const char* name;
        double trimStart, trimEnd;
        std::vector<Cut> cuts;
        // Each piece is source start, source end, output start. Cuts 1–2 and 1.5–2.5 act as one
        // gap 1–2.5, so the second piece is {2.5, 4, 1}: it begins in the output after the 1 s
        // kept before it.
        std::vector<Cuts::Piece> pieces;
    };
    Case cases[] = {
        {"no cuts", 0, 4, {}, {{0, 4, 0}}},
        {"cut at the trim start", 0, 4, {pause(0, 1)}, {{1, 4, 0}}},
        {"cut at the trim end", 0, 4, {pause(3, 4)}, {{0, 3, 0}}},
        {"cut reaching past the trim", 1, 4, {pause(0, 2), pause(3.5, 9)}, {{2, 3.5, 0}}},
        {"overlapping cuts join", 0, 4, {pause(1, 2), pause(1.5, 2.5)}, {{0, 1, 0}, {2.5, 4, 1}}},
        {"touching cuts join", 0, 4, {pause(1, 2), pause(2, 3)}, {{0, 1, 0}, {3, 4, 1}}},
        {"cut outside the trim", 2, 4, {pause(0, 1), pause(5, 6)}, {{2, 4, 0}}},
        {"everything cut", 0, 4, {pause(0, 4)}, {}},
        {"empty trim", 3, 3, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cuts::timeline(c.trimStart, c.trimEnd, c.cuts).pieces, c.pieces) << c.name;
}

TEST(CutTimeline, JoinsFallOnFramesWithoutDrifting) {
    // 40 pieces of 0.37 s at 30 fps: each join rounded alone would drift by
    // up to half a frame per join; rounded where it lands, never more than
    // half a frame from the exact output time.
    std::vector<Cut> cuts;
    // A piece of 0.37 s is 11.1 frames. Rounding each length to 11 would put the join after 40
    // pieces at frame 440, while the exact place is frame 444.
    for (int i = 0; i < 40; ++i) cuts.push_back(pause(i * 0.5 + 0.37, i * 0.5 + 0.5));
    // The last argument is the frame rate. Without it the joins stay at their exact times, which
    // gives the second timeline to measure against.
    const auto t = Cuts::timeline(0, 21, cuts, 30);
    const auto exact = Cuts::timeline(0, 21, cuts);
    ASSERT_EQ(t.pieces.size(), exact.pieces.size());
    for (std::size_t i = 0; i < t.pieces.size(); ++i) {
        const double frames = t.pieces[i].output * 30;
        EXPECT_NEAR(frames, std::round(frames), 1e-6) << i;
        EXPECT_LE(std::abs(t.pieces[i].output - exact.pieces[i].output), 0.5 / 30 + 1e-9) << i;
        // Only the output time may move to reach a frame. A shifted source start would bring back
        // a sliver of the cut or lose some of what was kept.
        EXPECT_EQ(t.pieces[i].start, exact.pieces[i].start) << "a piece starts where its cut ends";
    }
    EXPECT_EQ(t.pieces.back().end, 21) << "the last piece keeps its end";
}

TEST(CutTimeline, CaptionsMoveOntoTheOutput) {
    // With these cuts a source time loses 1 s before the first cut, 2 s between the cuts and 2.5 s
    // after the second. So "friend" goes from 3.1 to 1.1, and "across" from 4.8–5.8 to 2.8–3.3.
    const auto t = Cuts::timeline(1, 9, {pause(2, 3), pause(5, 5.5)});
    CaptionLine a{Uuid::random(), {word("Hello", 1.2, 1.8), word("there", 2.2, 2.8), word("friend", 3.1, 3.6)}};
    CaptionLine b{Uuid::random(), {word("gone", 5.1, 5.4)}};
    CaptionLine c{Uuid::random(), {word("across", 4.8, 5.8), word("late", 8.5, 9.5)}};
    CaptionLine early{Uuid::random(), {word("before", 0.2, 0.6)}};
    // The lines go in out of time order and come back sorted by output time. "gone" lies wholly
    // inside a cut and "before" ends ahead of the trim, so neither line has a word left.
    const auto out = Cuts::onOutput({c, b, a, early}, t);
    ASSERT_EQ(out.size(), 2u) << "lines whose words were all cut are left out";
    EXPECT_EQ(out[0].id, a.id);
    ASSERT_EQ(out[0].words.size(), 2u);
    EXPECT_EQ(out[0].words[1].text, "friend");
    EXPECT_NEAR(out[0].words[0].start, 0.2, 1e-12);
    EXPECT_NEAR(out[0].words[1].start, 1.1, 1e-12);
    // Words keep their ids through the move, so an output word can still be matched to the word it
    // came from.
    EXPECT_EQ(out[0].words[1].id, a.words[2].id);
    ASSERT_EQ(out[1].words.size(), 2u);
    EXPECT_NEAR(out[1].words[0].start, 2.8, 1e-12);
    EXPECT_NEAR(out[1].words[0].end, 3.3, 1e-12) << "a word across a cut loses only the cut";
    // "late" runs to 9.5 in the source, past the trim end at 9, so it is clipped to the output's
    // last moment.
    EXPECT_NEAR(out[1].words[1].end, 6.5, 1e-12);
}

TEST(Cuts, ProblemsWithCutsAUserGives) {
    struct Case {
        std::vector<Cut> cuts;
        const char* contains;  // nullptr: fine
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The trim is 1 to 9. A cut 1–8.6 leaves 0.4 s and is refused, while 1–8.4 leaves 0.6 s and
    // passes. Overlapping cuts are a problem here, though timeline would join them. A NaN start
    // has to fail like a reversed cut, although every ordered comparison with NaN is false.
    Case cases[] = {
        {{}, nullptr},
        {{pause(2, 3), pause(4, 5)}, nullptr},
        {{pause(3, 2)}, "must end after it starts"},
        {{pause(nan, 2)}, "must end after it starts"},
        {{pause(0.5, 2)}, "outside the trimmed video (0:01.0 to 0:09.0)"},
        {{pause(8, 9.5)}, "outside the trimmed video"},
        {{pause(2, 4), pause(3, 5)}, "Two cuts overlap, at 0:03.0."},
        {{pause(1, 8.6)}, "at least 0.5 s of the video must stay"},
        {{pause(1, 8.4)}, nullptr},
    };
    for (const auto& c : cases) {
        // The result holds a message when something is wrong and is empty when the cuts can be
        // used.
        auto p = Cuts::problem(c.cuts, 1, 9);
        if (!c.contains) {
            EXPECT_FALSE(p) << *p;
        } else {
            ASSERT_TRUE(p) << c.contains;
            EXPECT_NE(p->find(c.contains), std::string::npos) << *p;
        }
    }
}

TEST(Cuts, FillerWordsAreToldApart) {
    // Case and punctuation around the word are ignored, including the "…" character, which is
    // several bytes in UTF-8. The word left must match as a whole: "umbrella", "her" and "ahead"
    // only contain a filler.
    for (const char* t : {"um", "Um,", "UH", "uh.", "er", "Ah!", "hmm", "Hmm…", "erm", "uhm"})
        EXPECT_TRUE(Cuts::isFillerText(t)) << t;
    for (const char* t : {"umbrella", "her", "a", "", "ahead", "hmmm-kay", "über"})
        EXPECT_FALSE(Cuts::isFillerText(t)) << t;
    // The mark and the text disagree on purpose: "like" is marked though its text is no filler
    // sound, and the "uh" below is unmarked. Both resulting lists keep the order of the words
    // given.
    auto marked = word("like", 2, 3);
    marked.filler = true;
    auto um = word("um", 0.5, 0.9);
    um.filler = true;
    const auto split =
        Cuts::splitFillers({word("So", 0, 0.4), um, word("uh", 1, 1.5), marked, word("yes.", 3, 4)});
    ASSERT_EQ(split.words.size(), 3u);
    EXPECT_EQ(split.words[1].text, "uh") << "only the recogniser's mark counts: a script's \"uh\" stays";
    ASSERT_EQ(split.fillers.size(), 2u);
    EXPECT_EQ(split.fillers[0], um);
    EXPECT_EQ(split.fillers[1].text, "like");
}

TEST(ProjectCuts, RoundTripAndOldFiles) {
    Project p;
    p.duration = 10;
    p.trimStart = 1;
    p.trimEnd = 9;
    p.cuts = {pause(2, 2.75), Cut{4.125, 4.5, CutKind::filler}};
    auto um = word("um", 4.125, 4.5);
    um.filler = true;
    p.fillers = {um};
    const std::string text = projectFileText(p);
    EXPECT_EQ(projectFromText(text), p);
    // The kind is stored as text, not as the enumeration's number.
    EXPECT_EQ(json::parse(text)["cuts"][1]["kind"], "filler");

    Project plain;
    const json j = json::parse(projectFileText(plain));
    EXPECT_FALSE(j.contains("cuts")) << "a project without cuts writes what it always wrote";
    EXPECT_FALSE(j.contains("fillers"));
    EXPECT_TRUE(projectFromJson(j).cuts.empty()) << "older files open with none";
}

TEST(ProjectCuts, DamagedCutsAreLeftOutAndTheRestFitTheTrim) {
    // Cuts 5–6 and 5.5–7 join into 5–7, which is a filler like the earlier one. A missing or
    // unknown kind reads as a pause. 0–1.5 is clipped to 1–1.5 and 8.5–12 to 8.5–9, and the result
    // is in time order. The reversed cut and the entries without usable numbers are dropped.
    json j{{"duration", 10},
           {"trimStart", 1},
           {"trimEnd", 9},
           {"cuts",
            {{{"start", 5}, {"end", 6}, {"kind", "filler"}},
             "not a cut",
             {{"start", 3}, {"end", 2}},
             {{"start", "two"}, {"end", 3}},
             {{"start", 0}, {"end", 1.5}, {"kind", "cough"}},
             {{"start", 5.5}, {"end", 7}},
             {{"start", 8.5}, {"end", 12}}}}};
    EXPECT_EQ(projectFromJson(j).cuts,
              (std::vector<Cut>{pause(1, 1.5), Cut{5, 7, CutKind::filler}, pause(8.5, 9)}));
    EXPECT_TRUE(projectFromJson(json{{"cuts", "all"}}).cuts.empty());
}

TEST(ProjectCuts, SubtitlesAreWrittenFromTheProjectAsItsOutputPlays) {
    Project p;
    p.duration = 10;
    p.trimStart = 1;
    p.trimEnd = 9;
    p.lines = {{Uuid::random(), {word("one", 1.5, 1.9), word("two", 3.5, 3.9)}}};
    // With no cuts even the trim stays at 1 to 9, so the lines keep their source times.
    EXPECT_EQ(Cuts::asOutput(p), p) << "without cuts, as it is";
    p.cuts = {pause(2, 3)};
    // The 8 s trim less the 1 s cut gives 7. "two" moves from 3.5 to 1.5: 1 s for the trim start
    // and 1 s for the cut. The trim restarts at 0 and the cuts are emptied because the times
    // already include both; applying them again would move the words twice.
    const Project out = Cuts::asOutput(p);
    EXPECT_EQ(out.trimStart, 0);
    EXPECT_DOUBLE_EQ(out.trimEnd, 7);
    EXPECT_TRUE(out.cuts.empty());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_NEAR(out.lines[0].words[1].start, 1.5, 1e-12);
    EXPECT_EQ(out.style, p.style);
}
