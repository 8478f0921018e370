/*
 * Checks how recognised speech becomes caption text, from a single token of the recogniser to
 * finished words with times and confidences. SpeechText::spokenWord cleans one token, readable
 * adds sentence capitals and full stops to a run of pieces, and written then turns spoken numbers
 * and known names into their written form. The order matters: written gets the output of readable,
 * so it has to carry capitals and full stops over when it merges pieces. The tests compare texts
 * first, then check that each merged piece spans exactly the pieces it came from.
 */
#include "speech/readable.h"

#include "support/pieces.h"

#include <gtest/gtest.h>

namespace orvana {
namespace {

using CaptionBuilder::Piece;

TEST(SpokenWord, TokensBecomeWordsAndMarkersNothing) {
    // A number in brackets is cut off only when a word stands before it: "read(2)" gives "read",
    // while "(2)" alone gives nothing. Tokens wholly in angle brackets, square brackets or plus
    // signs give no word either, and neither does an empty token.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"read", "read"},
        {"read(2)", "read"},
        {"been(12)", "been"},
        {"don't", "don't"},
        {"(2)", std::nullopt},
        {"f(x)", "f(x)"},  // not a number in the brackets: part of the word
        {"<s>", std::nullopt},
        {"</s>", std::nullopt},
        {"<sil>", std::nullopt},
        {"[NOISE]", std::nullopt},
        {"[SPEECH]", std::nullopt},
        {"++UM++", std::nullopt},
        {"+BREATH+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [token, word] : cases) EXPECT_EQ(SpeechText::spokenWord(token), word) << token;
}

std::vector<std::string> texts(const std::vector<Piece>& pieces) {
    std::vector<std::string> out;
    for (const auto& p : pieces) out.push_back(p.text);
    return out;
}

// Pieces of the given words, 0.25 s each, back to back except where a
// pause of the given length follows a word (times are exact in binary).
std::vector<Piece> spoken(const std::vector<std::pair<std::string, double>>& words) {
    std::vector<Piece> out;
    // The start, the length and the pauses used here are multiples of 1/8, so the sums carry no
    // rounding error. A pause of 0.5 therefore compares equal to a limit of 0.5, which the test of
    // the exact limit needs.
    double t = 1;
    for (const auto& [w, pauseAfter] : words) {
        out.push_back({w, t, t + 0.25});
        t += 0.25 + pauseAfter;
    }
    return out;
}

TEST(Readable, SentencesAreCapitalisedAndEndAtPausesAndAtTheEnd) {
    // The two pauses lie on either side of the default limit: 0.625 after "think" ends a sentence,
    // 0.5 after "done" does not. The second call lowers the limit to 0.5, so "done" gets a full
    // stop and "here" a capital.
    const auto pieces = spoken({{"so", 0}, {"i", 0}, {"think", 0.625}, {"i'm", 0}, {"done", 0.5}, {"here", 0}});
    const auto out = SpeechText::readable(pieces, "en-US");
    EXPECT_EQ(texts(out), (std::vector<std::string>{"So", "I", "think.", "I'm", "done", "here."}));
    // The pieces match one to one, as readable changes only the text and neither merges nor drops
    // a piece.
    for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(out[k].start, pieces[k].start);
        EXPECT_EQ(out[k].end, pieces[k].end);
    }
    // A pause of exactly the given length ends a sentence.
    EXPECT_EQ(texts(SpeechText::readable(pieces, "en-US", 0.5)),
              (std::vector<std::string>{"So", "I", "think.", "I'm", "done.", "Here."}));
}

TEST(Readable, OnlyEnglishCapitalisesThePronoun) {
    // "in" and "it" also begin with an i and must stay small, so the rule has to look at the whole
    // word and not at its first letter.
    const auto pieces = spoken({{"and", 0}, {"i", 0}, {"i've", 0}, {"i'll", 0}, {"i'd", 0}, {"in", 0}, {"it", 0}});
    EXPECT_EQ(texts(SpeechText::readable(pieces, "en")),
              (std::vector<std::string>{"And", "I", "I've", "I'll", "I'd", "in", "it."}));
    EXPECT_EQ(texts(SpeechText::readable(pieces, "en-GB"))[1], "I");
    // In Italian only the first word changes, because it opens the sentence; the capital for "i"
    // depends on the language and the one for "And" does not.
    EXPECT_EQ(texts(SpeechText::readable(pieces, "it-IT")),
              (std::vector<std::string>{"And", "i", "i've", "i'll", "i'd", "in", "it."}));
}

TEST(Readable, ExistingCapitalsAndSentenceEndsStay) {
    // "really?" already ends in a mark, so the pause of 1 s adds no full stop, yet the next word
    // still opens a sentence. Its first letter takes two bytes in UTF-8, so capitalising byte by
    // byte would miss it.
    EXPECT_EQ(texts(SpeechText::readable(spoken({{"really?", 1}, {"éclair", 0}, {"ok!", 0}}), "fr-FR")),
              (std::vector<std::string>{"Really?", "Éclair", "ok!"}));
    // Only the first letter is raised; the second accented letter in the same word stays small.
    EXPECT_EQ(texts(SpeechText::readable(spoken({{"één", 0}}), "nl-NL")), (std::vector<std::string>{"Één."}));
    EXPECT_TRUE(SpeechText::readable({}, "en-US").empty());
}

// What the recogniser heard, made readable and then written: pieces in,
// caption words with their times out.
TEST(Written, EnglishGetsDigitsAndCapitalsOverTheReadableText) {
    const Capitals::Spellings capitals{{"london", "London"}, {"monday", "Monday"}, {"english", "English"}};
    SpeechText::Rules digits, words, own;
    words.digits = false;
    // The user's own spelling wins over the capitals list: "london" is in both and comes out as
    // "LDN".
    own.own = {{"london", "LDN"}, {"orvana", "Orvana"}};
    // The bracket after a shown word gives the first and last input piece it was made from: "one
    // hundred and twelve" is pieces 0 to 3, hence "112[0-3]". Languages other than English pass
    // through unchanged, even with digits on.
    const struct {
        const char* language;
        const SpeechText::Rules& rules;
        const char* said;
        const char* shown;
    } cases[] = {
        {"en-US", digits, "twenty five people in london on monday", "25[0-1] people in London on Monday"},
        {"en-GB", digits, "one hundred and twelve english words", "112[0-3] English words"},
        {"en-US", words, "twenty five people in london", "twenty five people in London"},
        {"en-US", own, "orvana in london at nine pm", "Orvana in LDN at 9 p.m."},
        {"de-DE", digits, "twenty five people in london", "twenty five people in london"},
        {"fr", digits, "one hundred", "one hundred"},
    };
    for (const auto& c : cases) {
        const auto in = testing::spoken(c.said);
        EXPECT_EQ(testing::shown(SpeechText::written(in, c.language, c.rules, capitals), in), c.shown)
            << c.language << ": " << c.said;
    }
}

TEST(Written, TheSentencesCapitalAndFullStopSitOnTheMergedNumber) {
    // "twenty five percent" opens and closes a sentence; "one" opens one.
    std::vector<Piece> heard;
    double t = 1;
    for (const char* w : {"twenty", "five", "percent", "one", "of", "them", "said", "ten", "thirty", "a.m."}) {
        heard.push_back({w, t, t + 0.25});
        // Each word lasts 0.25 s, so a step of 0.375 leaves a gap of 0.125 and the step of 1.25
        // after "percent" leaves 1 s. That is the one sentence break inside the run. The
        // string_view makes this a comparison of text and not of pointers.
        t += std::string_view(w) == "percent" ? 1.25 : 0.375;
    }
    const auto out = SpeechText::written(SpeechText::readable(heard, "en-US"), "en-US", {}, {});
    EXPECT_EQ(texts(out), (std::vector<std::string>{"25%.", "One", "of", "them", "said", "10:30", "a.m."}));
    EXPECT_EQ(out[0].start, heard[0].start);
    // The words start at 1, 1.375 and 1.75, so "25%." has to run from 1 to 2, the end of
    // "percent".
    EXPECT_EQ(out[0].end, heard[2].end);
    EXPECT_EQ(out[5].start, heard[7].start);
    EXPECT_EQ(out[5].end, heard[8].end);
    EXPECT_EQ(out[6], heard[9]);
}

TEST(Written, AWordMadeOfSeveralTakesTheLowestConfidence) {
    // Recognised words each with a confidence, and a word a person typed
    // (none) among them; the user's list names "John Dashwood".
    auto heard = testing::spoken("john dashwood paid twenty five dollars and ten cents ok");
    // The entry without a value belongs to "ten", inside the amount. An empty optional compares
    // less than any number, so a plain minimum over the pieces would lose the 0.4 of "five" that
    // "$25.10" must keep.
    const std::optional<double> sure[] = {0.9, 0.3, 0.8, 0.7, 0.4, 0.95, 0.6, std::nullopt, 0.5, 0.2};
    for (std::size_t k = 0; k < heard.size(); ++k) heard[k].confidence = sure[k];
    SpeechText::Rules rules;
    rules.vocabulary = {"John Dashwood"};
    const auto words = CaptionBuilder::words(SpeechText::written(SpeechText::readable(heard, "en-US"), "en-US", rules, {}));
    std::vector<std::pair<std::string, std::optional<double>>> got;
    for (const auto& w : words) got.emplace_back(w.text, w.confidence);
    const std::vector<std::pair<std::string, std::optional<double>>> expected{
        {"John", 0.9}, {"Dashwood", 0.3}, {"paid", 0.8}, {"$25.10", 0.4}, {"ok.", 0.2}};
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace orvana
