/*
 * Checks the caption text helpers on Unicode input: removing emoji without losing symbols such as
 * © or °, counting and cutting by perceived character, trimming, splitting and upper-casing. Each
 * expectation is a literal input and result, with no state shared between tests.
 */
#include "model/text.h"

#include <gtest/gtest.h>

using namespace orvana;

TEST(StripEmoji, DropsEmojiAndKeepsTextSymbols) {
    struct {
        std::string in, out;
    } cases[] = {
        {"nice 👍🏽", "nice "},
        {"❤️", ""},
        {"👨‍👩‍👧", ""},
        {"🏴󠁧󠁢󠁳󠁣󠁴󠁿x", "x"},
        {"© ® #1 *2 ‼", "© ® #1 *2 ‼"},
        {"☀ sun", " sun"},
        {"Straße 10°", "Straße 10°"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptionText::stripEmoji(c.in), c.out) << c.in;
}

TEST(Text, CharactersAreUserPerceived) {
    EXPECT_EQ(text::characterCount(""), 0u);
    EXPECT_EQ(text::characterCount("e\u0301te\u0301"), 3u);
    // Several code points count as one character: the flag is two regional indicators, the family
    // three emoji held together by joiners.
    EXPECT_EQ(text::characterCount("🇩🇪👨‍👩‍👧"), 2u);
    EXPECT_EQ(text::firstCharacters("🇩🇪ab", 1), "🇩🇪");
    EXPECT_EQ(text::firstCharacters("ab", 5), "ab");
    EXPECT_EQ(text::lastCharacter("why?"), "?");
    EXPECT_EQ(text::lastCharacter(""), "");
    EXPECT_EQ(text::letterCount("wow!!! 42 é"), 4u);
}

TEST(Text, WhiteSpaceTrimmingAndSplitting) {
    EXPECT_EQ(text::trimWhiteSpace("\n\u00A0 hi there\u2003\r\n"), "hi there");
    // The no-break space goes, but the newline stays and shields nothing after it: the final space
    // is still cut.
    EXPECT_EQ(text::trimSpacesAndTabs("\t\u00A0hi\n "), "hi\n");
    EXPECT_EQ(text::splitWhiteSpace("  a\u3000b\n\nc  "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(text::splitWhiteSpace(" \t ").empty());
}

TEST(Text, FullUpperCasing) {
    EXPECT_EQ(text::uppercased("straße ǆ ﬁ"), "STRASSE Ǆ FI");
    EXPECT_EQ(text::uppercased("istanbul"), "ISTANBUL") << "not Turkish-tailored";
}
