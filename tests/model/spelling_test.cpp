/*
 * Checks which caption words are marked as misspelled and how a replacement is put in. A small
 * dictionary stands behind a callback that records each question, so the table can check both the
 * verdict and the exact form that was looked up, or that nothing was.
 */
#include "model/spelling.h"

#include "support/words.h"

#include <gtest/gtest.h>

#include <set>

namespace orvana {
namespace {

using testing::word;

// Sets a confidence, which makes the word count as recognised from speech. A capitalised unknown
// word is marked when heard, while the same word from plain word() passes as a typed name.
Word heard(std::string text, double confidence = 0.9) {
    Word w = word(std::move(text), 0, 1);
    w.confidence = confidence;
    return w;
}

TEST(Spelling, MarksTheWordsTheDictionaryDoesNotKnowAndNeverTheUsers) {
    // A dictionary of a few words, and what it was asked.
    const std::set<std::string> dictionary{"the", "cat", "sat", "on", "a", "mat", "don't", "well-known", "Teh"};
    std::vector<std::string> asked;
    const Spelling::Known known = [&](std::string_view w) {
        asked.emplace_back(w);
        return dictionary.contains(std::string(w));
    };
    // Each word of an entry counts by itself, and quotes and blanks around it are dropped:
    // "kubernetes," and "Quillane" both match without asking the dictionary.
    const auto user = Spelling::userWords({"Kubernetes cluster", "Dashwood", "  \u201cquillane\u201d "});

    struct Case {
        const char* name;
        Word word;
        bool misspelled;
        const char* asked;  // the form the dictionary is asked about; null: not asked
    } cases[] = {
        {"a known word", heard("cat"), false, "cat"},
        {"an unknown word", heard("kat"), true, "kat"},
        {"punctuation around it", heard("\u201cmatt,\u201d"), true, "matt"},
        {"an apostrophe inside", heard("don't."), false, "don't"},
        {"an apostrophe after", heard("cats'"), true, "cats"},
        {"a hyphen inside", heard("well-known"), false, "well-known"},
        {"a number", heard("1,000"), false, nullptr},
        {"a word with digits", heard("4K"), false, nullptr},
        {"a decade", heard("1990s"), false, nullptr},
        {"money", heard("$4.50"), false, nullptr},
        {"no letters", heard("\u2014"), false, nullptr},
        {"a user's word", heard("Dashwood"), false, nullptr},
        {"a user's word in another case", heard("dashwood's"), true, "dashwood's"},
        {"a user's word of an entry of two", heard("kubernetes,"), false, nullptr},
        {"a user's word typed in quotes", heard("Quillane"), false, nullptr},
        {"a recognised name", heard("Dashwod"), true, "Dashwod"},
        {"a typed name", word("Dashwod", 0, 1), false, nullptr},
        {"a typed word in lower case", word("kat", 0, 1), true, "kat"},
        {"a recognised capital known", heard("Teh"), false, "Teh"},
    };
    for (const Case& c : cases) {
        // The callback keeps adding to this list, so it is emptied before each case.
        asked.clear();
        CaptionLine line;
        line.words = {c.word};
        const auto marked = Spelling::misspelled({line}, user, known);
        EXPECT_EQ(marked.contains(c.word.id), c.misspelled) << c.name;
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << c.name;
    }
}

// Only the part between the outer marks is exchanged. "..." has no such part, so the replacement
// takes the place of all of it.
TEST(Spelling, AReplacementKeepsThePunctuationAroundTheWord) {
    EXPECT_EQ(Spelling::replaced("Dashwod,", "Dashwood"), "Dashwood,");
    EXPECT_EQ(Spelling::replaced("\u201crecieve\u201d", "receive"), "\u201creceive\u201d");
    EXPECT_EQ(Spelling::replaced("teh", "the"), "the");
    EXPECT_EQ(Spelling::replaced("...", "so"), "so");
}

}  // namespace
}  // namespace orvana
