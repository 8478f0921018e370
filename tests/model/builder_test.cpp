/*
 * Puts small hand-made lists through the steps that turn recognised speech into captions. Timed
 * pieces become words, either from their own times or spread over a span; words are cut into
 * lines, and existing lines can be cut again under other limits. Mostly texts and times are
 * compared, because ids differ from run to run. The tables give each rule its own row, with the
 * other limits kept out of reach so that only the rule named can close the line.
 */
#include "model/builder.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvana;
using orvana::testing::word;
using CaptionBuilder::Piece;

namespace {

std::vector<std::string> texts(const std::vector<Word>& ws) {
    std::vector<std::string> out;
    for (const auto& w : ws) out.push_back(w.text);
    return out;
}

// Drops the ids and times of the lines, so a table row can spell out its expected result as plain
// text.
std::vector<std::vector<std::string>> lineTexts(const std::vector<CaptionLine>& lines) {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines) out.push_back(texts(l.words));
    return out;
}

}  // namespace

TEST(Words, SkipsEmptyAndNonFinitePieces) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(CaptionBuilder::words({}).empty());
    // Each piece but the last is dropped for its own reason: blank text, a start that is not a
    // number, an infinite end, and punctuation with nothing before it.
    auto ws = CaptionBuilder::words({{"   \n", 0, 1}, {"a", nan, 1}, {"b", 0, inf}, {",", 0, 1}, {"ok", 1, 2}});
    EXPECT_EQ(texts(ws), std::vector<std::string>{"ok"}) << "a leading comma has no word to join";
}

TEST(Words, PunctuationAttachesToThePreviousWord) {
    // Text without a letter or digit, an emoji included, joins the word before it with its blanks
    // trimmed. The word keeps its start and ends with the last piece, at 0.6.
    auto ws = CaptionBuilder::words({{"hello", 0.0, 0.4}, {",", 0.4, 0.45}, {" ?! ", 0.3, 0.35}, {"👍", 0.5, 0.6}});
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_EQ(ws[0].text, "hello,?!👍");
    EXPECT_EQ(ws[0].start, 0.0);
    EXPECT_EQ(ws[0].end, 0.6);
    EXPECT_FALSE(ws[0].emphasis);
}

TEST(Words, SpreadsAPieceOverItsWordsByLength) {
    // Only letters weigh, not blanks: "the" and "word" make 3 + 4 = 7, so the first word takes 3/7
    // of 0.6 s and ends at about 1.257. The second starts exactly there.
    auto ws = CaptionBuilder::words({{" the  word ", 1.0, 1.6}});
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(ws[0].start, 1.0);
    EXPECT_DOUBLE_EQ(ws[0].end, 1.0 + 0.6 * 3 / 7);
    EXPECT_EQ(ws[1].start, ws[0].end);
    EXPECT_DOUBLE_EQ(ws[1].end, 1.6);
    EXPECT_NE(ws[0].id, ws[1].id);

    // Three words need at least 0.05 s each, 0.15 in all, but the piece lasts only 0.05. The end
    // is pushed out from 2.05 to 2.15.
    auto tiny = CaptionBuilder::words({{"a b c", 2.0, 2.05}});
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_DOUBLE_EQ(tiny[2].end, 2.15);
    for (const auto& w : tiny) EXPECT_NEAR(w.end - w.start, 0.05, 1e-12);
}

TEST(Words, StartsNeverBeforeThePreviousWordOrZero) {
    // Starts may not go backwards, as "early" would at 0.5. It is raised to 1.0 and keeps its own
    // end.
    auto ws = CaptionBuilder::words({{"first", 1.0, 2.0}, {"early", 0.5, 2.5}, {"overlap", 1.5, 3.0}});
    EXPECT_EQ(ws[1].start, 1.0) << "raised to the previous start, not its end";
    EXPECT_EQ(ws[2].start, 1.5) << "may overlap the previous word";
    // With no word before it, the floor is zero; the end stays where it was.
    auto neg = CaptionBuilder::words({{"neg", -1.0, 0.5}});
    EXPECT_EQ(neg[0].start, 0.0);
    EXPECT_EQ(neg[0].end, 0.5);
}

TEST(Retime, WeightsByCharactersNotBytes) {
    // The weights are 2, 2 and 1, the flag being one character, so each unit is 1.2 / 5 = 0.24 s.
    // Counted in bytes they would be 4, 2 and 8.
    auto ws = CaptionBuilder::retime({"ßü", "ab", "🇩🇪"}, 0, 1.2);
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_DOUBLE_EQ(ws[0].end, 0.48);
    EXPECT_DOUBLE_EQ(ws[1].end, 0.96);
    EXPECT_DOUBLE_EQ(ws[2].end, 1.2);
    EXPECT_TRUE(CaptionBuilder::retime({}, 0, 1).empty());
    // The span runs backwards and the text is empty, so both minimums apply: 3 + 0.05 = 3.05.
    auto empty = CaptionBuilder::retime({""}, 3, 2);
    EXPECT_DOUBLE_EQ(empty[0].end, 3.05) << "weight at least 1, span at least 0.05 per word";
}

TEST(Group, ClosesLinesAtLimitsGapsDurationsAndSentenceEnds) {
    struct Case {
        const char* name;
        std::vector<Word> words;
        int maxWords;
        std::vector<std::vector<std::string>> lines;
    };
    // A line always takes its first word, even one of 9 s; the limits decide about the next. In
    // the duration row the second word would stretch the line to 3.1 s, over the 3.0 allowed. A
    // full stop closes a line unless it belongs to a title or to "e.g."; after "etc." the next
    // word decides, and a capital letter there means a new sentence.
    Case cases[] = {
        {"limit", {word("a", 0, .1), word("b", .1, .2), word("c", .2, .3)}, 2, {{"a", "b"}, {"c"}}},
        {"limit 0 acts as 1", {word("a", 0, .1), word("b", .1, .2)}, 0, {{"a"}, {"b"}}},
        {"negative limit", {word("a", 0, .1), word("b", .1, .2)}, -3, {{"a"}, {"b"}}},
        {"gap of exactly 0.7 stays", {word("a", 0, 1), word("b", 1.7, 2)}, 4, {{"a", "b"}}},
        {"gap over 0.7 closes", {word("a", 0, 1), word("b", 1.71, 2)}, 4, {{"a"}, {"b"}}},
        {"duration", {word("a", 0, 2.9), word("b", 2.9, 3.1)}, 4, {{"a"}, {"b"}}},
        {"long single word", {word("a", 0, 9)}, 4, {{"a"}}},
        {"question", {word("why?", 0, .1), word("so", .1, .2)}, 4, {{"why?"}, {"so"}}},
        {"ellipsis", {word("well…", 0, .1), word("so", .1, .2)}, 4, {{"well…"}, {"so"}}},
        {"full-width", {word("好！", 0, .1), word("再", .1, .2)}, 4, {{"好！"}, {"再"}}},
        {"decimal inside", {word("3.5", 0, .1), word("apples", .1, .2)}, 4, {{"3.5", "apples"}}},
        {"empty text", {word("", 0, .1), word("b", .1, .2)}, 4, {{"", "b"}}},
        {"no sorting", {word("b", 1, 1.1), word("a", 0, .1)}, 4, {{"b", "a"}}},
        {"a title before a name",
         {word("And", 0, .1), word("Mr.", .1, .2), word("John", .2, .3), word("Dashwood", .3, .4)},
         4,
         {{"And", "Mr.", "John", "Dashwood"}}},
        {"titles in any case and quotes", {word("(dr.", 0, .1), word("who)", .1, .2)}, 4, {{"(dr.", "who)"}}},
        {"for example", {word("fruit,", 0, .1), word("e.g.", .1, .2), word("pears", .2, .3)}, 4, {{"fruit,", "e.g.", "pears"}}},
        {"etc. inside a sentence", {word("pears", 0, .1), word("etc.", .1, .2), word("are", .2, .3)}, 4, {{"pears", "etc.", "are"}}},
        {"etc. ending one", {word("pears", 0, .1), word("etc.", .1, .2), word("Then", .2, .3)}, 4, {{"pears", "etc."}, {"Then"}}},
        {"a plain full stop", {word("Mister.", 0, .1), word("John", .1, .2)}, 4, {{"Mister."}, {"John"}}},
    };
    for (const auto& c : cases) {
        auto lines = CaptionBuilder::group(c.words, c.maxWords, 0.7, 3.0);
        EXPECT_EQ(lineTexts(lines), c.lines) << c.name;
    }
    EXPECT_TRUE(CaptionBuilder::group({}, 4).empty());
}

TEST(Group, ClosesLinesAtTheCharacterLimitCountingWhatTheEyeSees) {
    // Words a tenth of a second apart, so only the limits close lines.
    auto spoken = [](std::vector<std::string> texts) {
        std::vector<Word> out;
        for (std::size_t i = 0; i < texts.size(); ++i) out.push_back(word(texts[i], 0.1 * i, 0.1 * i + 0.1));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int maxWords, maxChars;
        std::vector<std::vector<std::string>> lines;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji of five code points
    // Six code points, but five characters to the eye.
    const std::string cafe = "cafe\u0301s";                                     // "cafés" with a combining accent
    // A maxChars of 0 means no limit. In the cluster row the line counts 1 + 1 + 1 + 5 and three
    // spaces, 11 in all; "x" with its space would make 13. The wide letters give 6 + 1 + 4 = 11 in
    // the same way.
    Case cases[] = {
        {"off", {"aaaaa", "bbbbb", "ccccc", "ddddd"}, 4, 0, {{"aaaaa", "bbbbb", "ccccc", "ddddd"}}},
        // "aaaaa bbbbb" is 11 with its space; a third word would make 17.
        {"the space counts", {"aaaaa", "bbbbb", "ccccc"}, 12, 12, {{"aaaaa", "bbbbb"}, {"ccccc"}}},
        {"exactly the limit stays", {"aaaaa", "bbbbbb"}, 12, 12, {{"aaaaa", "bbbbbb"}}},
        {"one over closes", {"aaaaa", "bbbbbbb"}, 12, 12, {{"aaaaa"}, {"bbbbbbb"}}},
        {"a longer word alone, never split",
         {"a", "Pneumonoultramicroscopic", "b"}, 12, 12, {{"a"}, {"Pneumonoultramicroscopic"}, {"b"}}},
        {"words per line still hold", {"a", "b", "c", "d"}, 2, 60, {{"a", "b"}, {"c", "d"}}},
        {"grapheme clusters count once",
         {family, family, family, cafe, "x"}, 12, 12, {{family, family, family, cafe}, {"x"}}},
        {"wide letters count once", {"日本語の字幕", "をつくる", "ところ"}, 12, 12, {{"日本語の字幕", "をつくる"}, {"ところ"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineTexts(CaptionBuilder::group(spoken(c.words), c.maxWords, 0.7, 3.0, c.maxChars)), c.lines) << c.name;
    // One for the family, one for the space and five for the word.
    EXPECT_EQ(CaptionBuilder::lineCharacters(spoken({family, cafe})), 7u);
    EXPECT_EQ(CaptionBuilder::lineCharacters({}), 0u);

    // Regrouping takes the limit too, and lifting it joins the lines again.
    auto lines = CaptionBuilder::group(spoken({"aaaaa", "bbbbb", "ccccc"}), 4, 0.7, 3.0);
    EXPECT_EQ(lineTexts(CaptionBuilder::regroup(lines, 4, 12)), (std::vector<std::vector<std::string>>{{"aaaaa", "bbbbb"}, {"ccccc"}}));
    EXPECT_EQ(CaptionBuilder::regroup(CaptionBuilder::regroup(lines, 4, 12), 4, 0).size(), 1u);
}

TEST(Regroup, SortsStablyAndKeepsWords) {
    // b and c start together at 0.2. The lines below hold them in the order d, b, c, a, so a
    // stable sort has to leave b ahead of c.
    Word a = word("a", 0, .1, true), b = word("b", .2, .3), c = word("c", .2, .35), d = word("d", .5, .6);
    std::vector<CaptionLine> lines{{Uuid::random(), {d, b}}, {Uuid::random(), {c, a}}};
    auto out = CaptionBuilder::regroup(lines, 3);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].words, (std::vector<Word>{a, b, c}));
    EXPECT_EQ(out[1].words, (std::vector<Word>{d}));

    // Widening the limit and narrowing it again gives the same division, since regrouping works
    // from the words and not from the old line breaks.
    auto wide = CaptionBuilder::regroup(out, 5);
    auto back = CaptionBuilder::regroup(wide, 3);
    EXPECT_EQ(wide.size(), 1u);
    ASSERT_EQ(back.size(), out.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].words, out[i].words);
        // Lines are made anew each time, so an id kept from before a regroup no longer finds its
        // line.
        EXPECT_NE(back[i].id, out[i].id);
    }
}
