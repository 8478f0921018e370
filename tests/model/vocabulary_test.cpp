/*
 * Checks how a user's word list becomes the spellings applied to heard speech. Text or a file is
 * parsed into entries, the entries become a map from lower case to written form, and that map
 * corrects the spoken words. Strict reading throws a refusal carrying a line number, while lenient
 * reading drops what it can't use. The tests share no state, so they can run in any order.
 */
#include "model/vocabulary.h"

#include "support/pieces.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orvana {
namespace {

namespace fs = std::filesystem;

TEST(Vocabulary, ListsAreReadAsTypedAndRefusedWithTheLine) {
    using Entries = std::vector<std::string>;
    std::string thousand;
    for (int k = 0; k <= 1000; ++k) thousand += "Name" + std::to_string(k) + "\n";
    const struct {
        std::string text;
        std::optional<Entries> entries;  // nothing: refused
        // Stays 0 when the text holds no entry at all, since no single line is then to blame.
        std::size_t line = 0;            // the line a refusal names
    } cases[] = {
        {"Dashwood\r\n  Kubernetes \t cluster\n\n# a comment\niPhone", Entries{"Dashwood", "Kubernetes cluster", "iPhone"}},
        {"Dashwood\ndashwood\nDASHWOOD\nLondon", Entries{"Dashwood", "London"}},  // repeats in any case once
        {"Zürich\nשלום", Entries{"Zürich", "שלום"}},
        {"", std::nullopt, 0},
        {" \n# only a comment\n", std::nullopt, 0},
        {"Dashwood\nbad \xff byte", std::nullopt, 2},
        {"Dashwood\n\x89PNG\x1a\x00\x00", std::nullopt, 2},
        {"ok\n" + std::string(101, 'a'), std::nullopt, 2},
        {thousand, std::nullopt, 1001},
    };
    for (const auto& c : cases) {
        // Cut to 40 bytes so that a failure on the thousand-name list doesn't print the whole
        // list.
        SCOPED_TRACE(c.text.substr(0, 40));
        if (c.entries) {
            EXPECT_EQ(Vocabulary::parse(c.text), *c.entries);
            continue;
        }
        try {
            (void)Vocabulary::parse(c.text);
            // Reached only when parse returns normally. It records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const Vocabulary::Refused& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
        }
    }
    // Typed in the window, what would be refused is left out instead.
    EXPECT_EQ(Vocabulary::parseLenient("Dashwood\nbad \xff byte\n" + std::string(101, 'a') + "\nLondon"),
              (Entries{"Dashwood", "London"}));
    // The same 1001 names are cut down to the limit here, not refused.
    EXPECT_EQ(Vocabulary::parseLenient(thousand).size(), Vocabulary::maxEntries);
    EXPECT_TRUE(Vocabulary::parseLenient("").empty());
}

TEST(Vocabulary, AFileIsReadOnlyWhenItIsARegularTextFileOfAtMostAMegabyte) {
    testing::TempDir dir;
    const fs::path words = fs::path(dir.path()) / "words.txt", big = fs::path(dir.path()) / "big.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(words) << "Dashwood\nKubernetes cluster\n";
    // 10 << 20 is 10,485,760 bytes, well over a megabyte.
    std::ofstream(big) << std::string(10 << 20, 'a');
    EXPECT_EQ(Vocabulary::read(words), (std::vector<std::string>{"Dashwood", "Kubernetes cluster"}));
    // Too large, a directory, a missing file and a device. The device never reaches an end, so
    // reading it to the end would hang.
    for (const fs::path& bad : {big, fs::path(dir.path()), fs::path(dir.path()) / "gone.txt", fs::path("/dev/zero")}) {
        try {
            (void)Vocabulary::read(bad);
            ADD_FAILURE() << bad << " was read";
        } catch (const Vocabulary::Refused& e) {
            // Position 0 means that the message starts with the file's name and a colon.
            EXPECT_EQ(std::string(e.what()).find(bad.filename().string() + ": "), 0u) << e.what();
        }
    }
}

TEST(Vocabulary, SpellingsAreTheEntriesWithCapitalsAndMergingKeepsTheFirst) {
    // "cluster" has no capitals and so gets no spelling. Lower-casing must go beyond ASCII for
    // "ÉCOLE" to be found under "école".
    EXPECT_EQ(Vocabulary::spellings({"John Dashwood", "iPhone", "cluster", "ÉCOLE"}),
              (Capitals::Spellings{{"john dashwood", "John Dashwood"}, {"iphone", "iPhone"}, {"école", "ÉCOLE"}}));
    // "dashwood" counts as a repeat of "Dashwood" whatever its case, so the first list's form
    // stays and only "London" is added.
    EXPECT_EQ(Vocabulary::merged({"Dashwood", "iPhone"}, {"dashwood", "London"}),
              (std::vector<std::string>{"Dashwood", "iPhone", "London"}));
}

// An entry of several words is a name only as a whole: its words alone are
// ordinary words ("new", "may", "watch") and stay as heard.
TEST(Vocabulary, EntriesOfSeveralWordsAreSpelledOnlyWhereAllTheirWordsAreHeard) {
    // "New York" is also the start of "New York Times", so the cases can show which of the two
    // wins.
    const auto own = Vocabulary::spellings(
        {"New York", "Theresa May", "Apple Watch", "New York Times", "Kubernetes cluster", "iPhone"});
    const struct {
        const char* said;
        const char* written;
    } cases[] = {
        {"new york", "New York"},
        {"a new idea", "a new idea"},
        {"theresa may said", "Theresa May said"},
        {"you may want", "you may want"},
        {"apple watch", "Apple Watch"},
        {"watch this", "watch this"},
        {"Watch this apple", "Watch this apple"},
        {"the new york times said", "the New York Times said"},  // the longest entry heard
        {"a new new york", "a new New York"},
        {"New york is big", "New York is big"},  // a sentence's first word
        {"we met theresa may.", "we met Theresa May."},
        {"in new. York", "in new. York"},  // a sentence ends between the words
        {"apple, watch", "apple, watch"},
        {"my kubernetes cluster", "my Kubernetes cluster"},
        {"a cluster of new york", "a cluster of New York"},
        {"my iphone", "my iPhone"},  // a single word wherever it is heard
        {"new", "new"},
    };
    for (const auto& c : cases) {
        const auto in = testing::spoken(c.said);
        // Written without "[a-b]": every piece keeps its own word's times.
        EXPECT_EQ(testing::shown(Capitals::apply(in, {}, own), in), c.written) << c.said;
    }
}

}  // namespace
}  // namespace orvana
