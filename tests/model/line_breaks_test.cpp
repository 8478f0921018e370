/*
 * Checks the pass that moves words between neighbouring caption lines so that the breaks fall
 * where a reader would pause. Tables of plain texts become timed lines, go through
 * CaptionBuilder::readable, and come back to be compared as texts, as whole words and by line id.
 * Further tests take the pass to its pause and length limits and compare groupReadably with plain
 * group. Last, seeded random talk runs through group and then readable, and the limits are checked
 * on each line the pass changed.
 */
#include "model/line_breaks.h"

#include "model/builder.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvana;
using orvana::testing::word;

namespace {

using Texts = std::vector<std::vector<std::string>>;

// Lines of words spoken one after the other, 0.3 s apart, each 0.25 s long.
std::vector<CaptionLine> spoken(const Texts& lines) {
    std::vector<CaptionLine> out;
    // The clock runs on across lines, so the gap is 0.05 s at a line break too, and four words
    // last 3 * 0.3 + 0.25 = 1.15 s. That keeps pauses and length out of the table of cases, where
    // only the words and the limits passed in should decide.
    double t = 0;
    for (const auto& texts : lines) {
        CaptionLine line;
        for (const auto& s : texts) {
            line.words.push_back(word(s, t, t + 0.25));
            t += 0.3;
        }
        out.push_back(std::move(line));
    }
    return out;
}

// Drops ids and times so that a result can be compared with a literal list. A line without words
// would still show, as an empty inner list.
Texts texts(const std::vector<CaptionLine>& lines) {
    Texts out;
    for (const auto& l : lines) {
        out.emplace_back();
        for (const auto& w : l.words) out.back().push_back(w.text);
    }
    return out;
}

// Flattens the lines so that a word may change line but not get lost, doubled, reordered or
// retimed without the comparison noticing.
std::vector<Word> allWords(const std::vector<CaptionLine>& lines) {
    std::vector<Word> out;
    for (const auto& l : lines) out.insert(out.end(), l.words.begin(), l.words.end());
    return out;
}

}  // namespace

TEST(ReadableLines, MovesBreaksToWhereAReaderPauses) {
    struct Case {
        const char* name;
        Texts lines;
        int maxWords, maxChars;
        Texts expected;
        const char* language = "en-US";
    };
    // A maxChars of 0 means no limit. Blanks count as characters: "do anything." is 2 + 1 + 9 =
    // 12, so a limit of 11 keeps the break where it was and a limit of 12 lets "do" move down.
    // Where each line holds a single word, a move would leave a line empty, so nothing changes.
    const Case cases[] = {
        {"no orphan at a sentence end",
         {{"his", "power", "to", "do"}, {"for."}}, 4, 0,
         {{"his", "power"}, {"to", "do", "for."}}},
        {"no orphan at a sentence start",
         {{"So"}, {"we", "went", "home."}}, 3, 0,
         {{"So", "we"}, {"went", "home."}}},
        {"not after \"the\"",
         {{"Then", "I", "saw", "the"}, {"dog."}}, 4, 0,
         {{"Then", "I", "saw"}, {"the", "dog."}}},
        {"before a preposition rather than after an article",
         {{"We", "walked", "into", "the"}, {"old", "house."}}, 4, 0,
         {{"We", "walked"}, {"into", "the", "old", "house."}}},
        {"to a comma",
         {{"After", "the", "storm,", "we"}, {"went", "home."}}, 4, 0,
         {{"After", "the", "storm,"}, {"we", "went", "home."}}},
        {"a break after a comma stays",
         {{"So", "I", "know,"}, {"but", "it", "is"}, {"late."}}, 3, 0,
         {{"So", "I", "know,"}, {"but", "it"}, {"is", "late."}}},
        {"capitals and punctuation around a listed word",
         {{"\"Look", "at", "The"}, {"sky!\""}}, 3, 0,
         {{"\"Look", "at"}, {"The", "sky!\""}}},
        {"nothing to gain",
         {{"Birds", "sing", "loudly"}, {"every", "morning."}}, 3, 0,
         {{"Birds", "sing", "loudly"}, {"every", "morning."}}},
        {"the characters limit holds",
         {{"we", "can", "do"}, {"anything."}}, 4, 11,
         {{"we", "can", "do"}, {"anything."}}},
        {"within the characters limit",
         {{"we", "can", "do"}, {"anything."}}, 4, 12,
         {{"we", "can"}, {"do", "anything."}}},
        {"never across a sentence end",
         {{"It", "is", "over."}, {"Go", "home", "now"}, {"please."}}, 3, 0,
         {{"It", "is", "over."}, {"Go", "home"}, {"now", "please."}}},
        {"a sentence of two words",
         {{"Absolutely"}, {"right."}}, 4, 12,
         {{"Absolutely"}, {"right."}}},
        {"one word per line", {{"his"}, {"power."}}, 1, 0, {{"his"}, {"power."}}},
        {"no language chosen reads as English",
         {{"his", "power", "to", "do"}, {"for."}}, 4, 0,
         {{"his", "power"}, {"to", "do", "for."}}, ""},
        {"British English",
         {{"his", "power", "to", "do"}, {"for."}}, 4, 0,
         {{"his", "power"}, {"to", "do", "for."}}, "en-GB"},
        {"a language without lists",
         {{"Er", "hat", "es", "in"}, {"Berlin."}}, 4, 0,
         {{"Er", "hat", "es", "in"}, {"Berlin."}}, "de-DE"},
    };
    for (const auto& c : cases) {
        const auto lines = spoken(c.lines);
        // No pause or length limit is passed, so the defaults apply; the spoken times stay well
        // inside them.
        const auto out = CaptionBuilder::readable(lines, c.language, c.maxWords, c.maxChars);
        EXPECT_EQ(texts(out), c.expected) << c.name;
        EXPECT_EQ(allWords(out), allWords(lines)) << c.name << ": the same words, ids, times and all";
        for (const auto& l : out) {
            EXPECT_LE(l.words.size(), static_cast<std::size_t>(c.maxWords)) << c.name;
            // Without this test a limit of 0 would fail every line that has a character in it.
            if (c.maxChars > 0) {
                EXPECT_LE(CaptionBuilder::lineCharacters(l.words), static_cast<std::size_t>(c.maxChars)) << c.name;
            }
        }
        // Lines are paired by position, and only those with exactly the same words must keep their
        // id; nothing is asked here of a line that gained or lost a word.
        for (std::size_t i = 0; i < out.size() && i < lines.size(); ++i)
            if (out[i].words == lines[i].words) {
                EXPECT_EQ(out[i].id, lines[i].id) << c.name << ": an unchanged line keeps its id";
            }
    }
}

TEST(ReadableLines, NeverBridgesAGapNorOutlastsTheLimit) {
    // "his power to do / for.", with a pause before "for." just over the
    // limit, and then with a "for." so long that "to do for." would last
    // over 3 s.
    auto lines = spoken({{"his", "power", "to", "do"}, {"for."}});
    auto paused = lines;
    // The gap allowed inside a line is 0.7 s, so 0.71 s is just too long for "for." to be joined
    // to the words before it.
    paused[1].words[0].start = paused[0].words.back().end + 0.71;
    paused[1].words[0].end = paused[1].words[0].start + 0.25;
    // Whole lines are compared, not just their texts: the pass must hand back its input when no
    // break may move.
    EXPECT_EQ(CaptionBuilder::readable(paused, "en", 4), paused);

    auto drawnOut = lines;
    // "to" starts at 0.6, so "to do for." would last 3.01 s. Moving only "do", which starts at
    // 0.9, gives 2.71 s, so the pass settles for the shorter move instead of giving up.
    drawnOut[1].words[0].end = drawnOut[0].words[2].start + 3.01;
    EXPECT_EQ(texts(CaptionBuilder::readable(drawnOut, "en", 4)), (Texts{{"his", "power", "to"}, {"do", "for."}}));
    // A line of exactly 3 s is still allowed, so here both words move.
    drawnOut[1].words[0].end = drawnOut[0].words[2].start + 3.0;
    EXPECT_EQ(texts(CaptionBuilder::readable(drawnOut, "en", 4)), (Texts{{"his", "power"}, {"to", "do", "for."}}));
}

TEST(ReadableLines, GroupingReadablyIsGroupingThenMovingTheBreaks) {
    std::vector<Word> words;
    for (const char* s : {"It", "was", "all", "in", "his", "power", "to", "do", "for.", "And", "he", "did."}) {
        // The count of words so far serves as the index, which gives the same 0.3 s steps as
        // spoken().
        const double at = 0.3 * static_cast<double>(words.size());
        words.push_back(word(s, at, at + 0.25));
    }
    // Plain grouping fills lines up to four words and breaks at the sentence end, which strands
    // "for." on a line of its own.
    EXPECT_EQ(texts(CaptionBuilder::group(words, 4)),
              (Texts{{"It", "was", "all", "in"}, {"his", "power", "to", "do"}, {"for."}, {"And", "he", "did."}}));
    // Two breaks move within the first sentence: "in" goes down one line, then "to do" joins
    // "for.". The second sentence stays whole because no word crosses a sentence end.
    EXPECT_EQ(texts(CaptionBuilder::groupReadably(words, "en-US", 4)),
              (Texts{{"It", "was", "all"}, {"in", "his", "power"}, {"to", "do", "for."}, {"And", "he", "did."}}));
}

// Random talk through group() and the pass: every line the pass makes
// keeps to every limit, and the words stay as they were, in order.
TEST(ReadableLines, EveryLineMadeKeepsTheLimits) {
    // "extraordinarily" has 15 characters, more than the smallest limit of 12 drawn below, so some
    // grouped lines cannot keep to the characters limit however they are broken.
    const char* vocabulary[] = {"the", "to", "and", "of", "my", "word", "longerword", "comma,", "end.", "why?", "Mr.",
                                "a", "because", "extraordinarily"};
    // The fixed seed repeats the same talk on each run with the same standard library, so a round
    // number printed by a failure can be found again.
    std::mt19937 random(7);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int round = 0; round < 300; ++round) {
        std::vector<Word> words;
        double t = 0;
        for (int i = pick(1, 40); i > 0; --i) {
            // About one gap in ten is 0.75 s, just over the 0.7 s a line may bridge; about one
            // word in twenty lasts 2.5 s, which leaves little room for neighbours within 3 s.
            t += pick(0, 9) == 0 ? 0.75 : 0.05;
            const double length = pick(0, 19) == 0 ? 2.5 : 0.2;
            words.push_back(word(vocabulary[pick(0, 13)], t, t + length));
            t += length;
        }
        const int maxWords = pick(1, 8), maxChars = pick(0, 1) ? pick(12, 30) : 0;
        const auto grouped = CaptionBuilder::group(words, maxWords, 0.7, 3.0, maxChars);
        const auto out = CaptionBuilder::readable(grouped, "en", maxWords, maxChars);
        ASSERT_EQ(allWords(out), words) << round;
        // The pass neither adds nor removes lines. This has to stop the test on failure, since the
        // loop below uses one index for both lists.
        ASSERT_EQ(out.size(), grouped.size()) << round;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // A line left alone may already break a limit, such as one long word over maxChars, so
            // only changed lines are held to them.
            if (out[i].words == grouped[i].words) continue;
            const auto& l = out[i].words;
            EXPECT_LE(l.size(), static_cast<std::size_t>(maxWords)) << round;
            if (maxChars > 0) {
                EXPECT_LE(CaptionBuilder::lineCharacters(l), static_cast<std::size_t>(maxChars)) << round;
            }
            EXPECT_LE(out[i].end() - out[i].start(), 3.0) << round;
            // Starts at 1 because each step looks at a word and the one before it.
            for (std::size_t k = 1; k < l.size(); ++k) {
                EXPECT_LE(l[k].start - l[k - 1].end, 0.7) << round;
                EXPECT_FALSE(CaptionBuilder::sentenceEndsBetween(l[k - 1].text, l[k].text)) << round;
            }
        }
    }
}
