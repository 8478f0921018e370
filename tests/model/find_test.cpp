/*
 * Checks searching captions and replacing what was found. A search runs over each line's joined
 * text and gives matches that name the line, a byte range in that text and the words it touches;
 * replace takes such a match together with the lines it was found in. Replacing returns new lines
 * or nothing, and what survives in them depends on whether the number of words stays the same. The
 * helpers build lines with simple times and reduce them to their texts for comparing.
 */
#include "model/find.h"
#include "support/words.h"

#include <gtest/gtest.h>

using namespace orvana;
using orvana::testing::word;

namespace {

// A line of words a second each.
CaptionLine line(const std::vector<std::string>& texts, double start = 0) {
    // From start 2, {"in", "new"} gives 2–3 and 3–4, with no gaps. The line's own id is whatever a
    // new CaptionLine gets.
    CaptionLine l;
    for (const auto& t : texts) {
        l.words.push_back(word(t, start, start + 1));
        start += 1;
    }
    return l;
}

std::vector<std::string> texts(const CaptionLine& l) {
    std::vector<std::string> out;
    for (const auto& w : l.words) out.push_back(w.text);
    return out;
}

}  // namespace

TEST(Find, MatchesNameTheirLineTheirBytesAndTheirWords) {
    using Options = CaptionFind::Options;
    constexpr Options anyText{}, wholeWords{.wholeWords = true}, matchCase{.matchCase = true};
    // The matched text stands in for byte offsets, which would be hard to read where letters take
    // more than one byte. Word numbers count from 0 within the line, and lastWord is inclusive.
    struct Expected {
        std::size_t line;
        std::string text;  // the matched bytes
        std::size_t firstWord, lastWord;
    };
    // "banana" holds "an" twice, at bytes 1–3 and 3–5, so one word can give several matches. A
    // match must cover whole characters: "as" would take just half of the folded ß, and "cafe"
    // would leave the accent behind. Without the Turkish option İ folds to an i with a combining
    // dot, so plain "istanbul" is not found.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> lines;
        std::string query;
        Options options;
        std::vector<Expected> expected;
    } cases[] = {
        {"any text, inside words and apart", {{"banana", "band"}, {"plan"}}, "an", anyText,
         {{0, "an", 0, 0}, {0, "an", 0, 0}, {0, "an", 1, 1}, {1, "an", 0, 0}}},
        {"whole words: punctuation is a boundary", {{"an", "banana,", "an."}}, "an", wholeWords, {{0, "an", 0, 0}, {0, "an", 2, 2}}},
        {"whole words: an apostrophe is no boundary", {{"don't", "don"}}, "don", wholeWords, {{0, "don", 1, 1}}},
        {"case folded", {{"Hello", "HELLO", "hello"}}, "hello", anyText,
         {{0, "Hello", 0, 0}, {0, "HELLO", 1, 1}, {0, "hello", 2, 2}}},
        {"case matched", {{"Hello", "HELLO", "hello"}}, "hello", matchCase, {{0, "hello", 2, 2}}},
        {"across two words, the query's spaces folded", {{"in", "New", "York."}}, "  new \t york ", anyText,
         {{0, "New York", 1, 2}}},
        {"full folding: SS is ß", {{"Straße", "STRASSE"}}, "strasse", wholeWords,
         {{0, "Straße", 0, 0}, {0, "STRASSE", 1, 1}}},
        {"half of a folding is no match", {{"Straße"}}, "as", anyText, {}},
        {"dotted capital I folds with its dot", {{"İSTANBUL", "istanbul"}}, "İstanbul", anyText,
         {{0, "İSTANBUL", 0, 0}}},
        {"Turkish folding: İ is i, I is ı", {{"İSTANBUL", "IRMAK", "Isparta"}}, "istanbul", {.turkic = true},
         {{0, "İSTANBUL", 0, 0}}},
        {"Turkish folding: dotless ı", {{"IRMAK", "irmak"}}, "ırmak", {.turkic = true}, {{0, "IRMAK", 0, 0}}},
        {"never inside a character", {{"cafe\u0301", "cafe"}}, "cafe", anyText, {{0, "cafe", 1, 1}}},
        {"Greek final sigma", {{"ΟΔΟΣ"}}, "οδος", anyText, {{0, "ΟΔΟΣ", 0, 0}}},
        {"an empty query finds nothing", {{"a", "b"}}, "", anyText, {}},
        {"a query of spaces finds nothing", {{"a", "b"}}, " \t ", anyText, {}},
    };
    for (const Case& c : cases) {
        std::vector<CaptionLine> lines;
        for (const auto& l : c.lines) lines.push_back(line(l));
        const auto found = CaptionFind::find(lines, c.query, c.options);
        // Stops on a wrong count, since the loop below uses one index for both lists.
        ASSERT_EQ(found.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& m = found[i];
            const auto& e = c.expected[i];
            EXPECT_EQ(m.line, e.line) << c.what;
            // The range applies to the text as written, not to its folded form: "İSTANBUL" is nine
            // bytes for eight letters.
            EXPECT_EQ(lines[m.line].text().substr(m.from, m.to - m.from), e.text) << c.what;
            EXPECT_EQ(m.firstWord, e.firstWord) << c.what;
            EXPECT_EQ(m.lastWord, e.lastWord) << c.what;
        }
    }
}

TEST(Replace, TheSameNumberOfWordsKeepsTimesIdsAndEmphasisAndTheReplacedWordLosesItsConfidence) {
    // The comma belongs to the word but not to the match, so it has to survive: "colour," becomes
    // "color,". The spaces round the replacement are trimmed.
    CaptionLine l = line({"the", "colour,", "please"});
    l.words[1].emphasis = true;
    for (auto& w : l.words) w.confidence = 0.4;
    const std::vector<CaptionLine> lines{l};
    const auto m = CaptionFind::find(lines, "COLOUR", {});
    ASSERT_EQ(m.size(), 1u);
    const auto out = CaptionFind::replace(lines, m[0], "  color ");
    ASSERT_TRUE(out);
    const CaptionLine& r = (*out)[0];
    EXPECT_EQ(texts(r), (std::vector<std::string>{"the", "color,", "please"}));
    EXPECT_EQ(r.id, l.id);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.words[i].id, l.words[i].id);
        EXPECT_EQ(r.words[i].start, l.words[i].start);
        EXPECT_EQ(r.words[i].end, l.words[i].end);
        EXPECT_EQ(r.words[i].emphasis, l.words[i].emphasis);
    }
    // The confidence was a judgement of the old text, so it goes with it; the words on either side
    // keep theirs.
    EXPECT_FALSE(r.words[1].confidence);
    EXPECT_EQ(r.words[0].confidence, 0.4);
    EXPECT_EQ(r.words[2].confidence, 0.4);
}

TEST(Replace, ARunAcrossWordsKeepsTheirTimesOrRebuildsTheLineWhenTheCountChanges) {
    // The words run 2–3, 3–4, 4–5 and 5–6, so the line spans 2 to 6.
    const CaptionLine l = line({"in", "new", "york", "today"}, 2);
    const std::vector<CaptionLine> lines{l};
    const auto m = CaptionFind::find(lines, "new york", {});
    ASSERT_EQ(m.size(), 1u);

    // Two words for two, so each is changed in place and keeps its id.
    const auto same = CaptionFind::replace(lines, m[0], "New York");
    ASSERT_TRUE(same);
    EXPECT_EQ(texts((*same)[0]), (std::vector<std::string>{"in", "New", "York", "today"}));
    EXPECT_EQ((*same)[0].words[2].id, l.words[2].id);

    // One word or three in place of two changes the count, from four to three or to five.
    struct Case {
        std::string replacement;
        std::vector<std::string> words;
    } cases[] = {{"NYC", {"in", "NYC", "today"}}, {"the big apple", {"in", "the", "big", "apple", "today"}}};
    for (const Case& c : cases) {
        const auto out = CaptionFind::replace(lines, m[0], c.replacement);
        ASSERT_TRUE(out) << c.replacement;
        const CaptionLine& r = (*out)[0];
        EXPECT_EQ(texts(r), c.words) << c.replacement;
        EXPECT_EQ(r.id, l.id);
        // Rebuilt over the line's span, as a typed edit is.
        EXPECT_EQ(r.start(), 2);
        // Times are shared out anew over 2 to 6, so the end is compared with a tolerance for
        // rounding.
        EXPECT_DOUBLE_EQ(r.end(), 6);
        // Even "in", whose text did not change, gets a new id, so a word id held from before a
        // rebuild no longer finds its word. The line's id does stay.
        EXPECT_NE(r.words[0].id, l.words[0].id);
    }
}

TEST(Replace, AllMatchesAtOnceAndOnlyTheirLines) {
    const std::vector<CaptionLine> lines{line({"banana", "an"}), line({"nothing", "here"}), line({"a", "cat", "and", "cats"})};
    const auto all = CaptionFind::replaceAll(lines, "an", {}, "AN");
    ASSERT_TRUE(all);
    // Two in "banana", one in "an" and one in "and". "cat" has no "an" in it.
    EXPECT_EQ(all->count, 4u);
    EXPECT_EQ(texts(all->lines[0]), (std::vector<std::string>{"bANANa", "AN"}));
    // Compared as a whole line, so a line without a match may not be rebuilt on the way.
    EXPECT_EQ(all->lines[1], lines[1]);
    EXPECT_EQ(texts(all->lines[2]), (std::vector<std::string>{"a", "cat", "ANd", "cats"}));

    // A replacement that holds the query is not replaced again.
    const auto cats = CaptionFind::replaceAll(lines, "cat", {.wholeWords = true}, "cats");
    ASSERT_TRUE(cats);
    EXPECT_EQ(cats->count, 1u);
    EXPECT_EQ(texts(cats->lines[2]), (std::vector<std::string>{"a", "cats", "and", "cats"}));

    // Several matches of one line that change its count rebuild it once all are in.
    const auto split = CaptionFind::replaceAll({line({"gonna", "go", "gonna"})}, "gonna", {}, "going to");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->count, 2u);
    EXPECT_EQ(texts(split->lines[0]), (std::vector<std::string>{"going", "to", "go", "going", "to"}));

    // Finding nothing is a success with a count of 0 and the lines unchanged; an empty result is
    // how a refused replacement shows.
    const auto none = CaptionFind::replaceAll(lines, "zebra", {}, "horse");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count, 0u);
    EXPECT_EQ(none->lines, lines);
}

TEST(Replace, ABlankReplacementIsRefused) {
    const std::vector<CaptionLine> lines{line({"one", "two"})};
    const auto m = CaptionFind::find(lines, "one", {});
    ASSERT_EQ(m.size(), 1u);
    // Besides blanks, among them the no-break space, this refuses tabs, line breaks and control
    // characters inside a text. A search query may hold a tab, a replacement may not.
    for (const char* blank : {"", "   ", "\t\n", "\u00A0", "a\tb", "one\ntwo", "x\u0007"}) {
        EXPECT_FALSE(CaptionFind::replacementText(blank)) << blank;
        EXPECT_FALSE(CaptionFind::replace(lines, m[0], blank)) << blank;
        EXPECT_FALSE(CaptionFind::replaceAll(lines, "one", {}, blank)) << blank;
    }
    // Spaces at the ends are trimmed, and a single space inside is kept as a break between words.
    EXPECT_EQ(CaptionFind::replacementText(" uno "), "uno");
    EXPECT_EQ(CaptionFind::replacementText("uno dos"), "uno dos");
}
