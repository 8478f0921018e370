/*
 * Checks how a word list becomes a table from lower-case words to their one capitalised spelling,
 * and how that table is applied to spoken words. A case builds its table, turns a sentence into
 * words with spoken, runs apply, and compares the text that shown makes of the result. Spellings
 * given as a third argument are looked up ahead of the table. The last case reads lists from disk
 * instead, and skips its final part where the system list is not installed.
 */
#include "model/capitals.h"

#include "support/pieces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace orvana {
namespace {

using testing::shown;
using testing::spoken;

// A few lines as the system list has them.
constexpr const char* list =
    "London\nLondon's\nMonday\nEnglish\nMay\nmay\nChina\nchina\nBill\nbill\nTV\nAl\nAL\nI\ni\nDublin\r\n"
    "Zürich\nbread\n\n";

TEST(Capitals, OnlyWordsTheListWritesOnlyWithOneSpellingOfCapitals) {
    // A word drops out when it is also listed in lower case (May and may) or with two kinds of
    // capitals (Al and AL). The carriage return after Dublin and the empty line leave no trace in
    // the table.
    const auto table = Capitals::fromWordList(list);
    EXPECT_EQ(table, (Capitals::Spellings{{"london", "London"},
                                          {"london's", "London's"},
                                          {"monday", "Monday"},
                                          {"english", "English"},
                                          {"tv", "TV"},
                                          {"dublin", "Dublin"},
                                          {"zürich", "Zürich"}}));
}

TEST(Capitals, WordsAreWrittenAsListedAndKeepTheirPunctuation) {
    const auto table = Capitals::fromWordList(list);
    // John is not in the list and bill was dropped from it, so only the title before them can
    // raise them. The title itself keeps its case, and a number after it has nothing to raise.
    const struct {
        const char* said;
        const char* written;
    } cases[] = {
        {"see you monday in london", "see you Monday in London"},
        {"we speak english.", "we speak English."},
        {"london's tv", "London's TV"},
        {"may bill visit china", "may bill visit china"},  // words also written in lower case
        {"al and i", "al and i"},                          // two spellings; "I" is the readable pass's
        {"So london?", "So London?"},
        {"zürich", "Zürich"},
        {"Monday.", "Monday."},
        {"and Mr john guess", "and Mr John guess"},  // the word after a title is a name
        {"dr. ölund and mrs bill", "dr. Ölund and mrs Bill"},
        {"Mr. 5", "Mr. 5"},
    };
    for (const auto& c : cases) {
        const auto in = spoken(c.said);
        EXPECT_EQ(shown(Capitals::apply(in, table), in), c.written) << c.said;
    }
}

TEST(Capitals, OwnSpellingsWinOverTheList) {
    const auto table = Capitals::fromWordList(list);
    // A spelling may replace the word altogether: tv becomes telly, and a spoken Tv passes its
    // capital on as Telly.
    const Capitals::Spellings own{{"london", "LONDON"}, {"orvana", "Orvana"}, {"iphone", "iPhone"}, {"tv", "telly"}};
    const auto in = spoken("orvana on my iphone in london tv Tv");
    EXPECT_EQ(shown(Capitals::apply(in, table, own), in), "Orvana on my iPhone in LONDON telly Telly");
    // A sentence's first word keeps its capital unless the spelling has its own.
    const auto start = spoken("Iphone Tv");
    EXPECT_EQ(shown(Capitals::apply(start, {}, own), start), "iPhone Telly");
}

TEST(Capitals, TheSystemListIsReadOnceAndAMissingOneChangesNothing) {
    EXPECT_TRUE(Capitals::load("/nonexistent/words").empty());
    const auto in = spoken("monday");
    // The words themselves are compared here, not just their text.
    EXPECT_EQ(Capitals::apply(in, Capitals::load("/nonexistent/words")), in);

    // Asked from several threads at once: one table, the same for all.
    std::vector<const Capitals::Spellings*> seen(4);
    {
        // Leaving this block joins the threads, so every slot is filled before it is read below.
        std::vector<std::jthread> threads;
        // Each thread writes to its own slot of a vector that no longer grows, so no lock is
        // needed.
        for (auto& s : seen) threads.emplace_back([&s] { s = &Capitals::english(); });
    }
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
    // Skipping only here lets the thread check run without the list too.
    if (!std::filesystem::exists("/usr/share/dict/american-english")) GTEST_SKIP() << "wamerican is not installed";
    const auto& english = *seen[0];
    const auto said = spoken("on monday in london english may bill will china august april");
    EXPECT_EQ(shown(Capitals::apply(said, english), said),
              "on Monday in London English may bill will china august April");
}

}  // namespace
}  // namespace orvana
