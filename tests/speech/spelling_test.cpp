/*
 * Checks that a spelling dictionary is found by language tag in a list of folders, and that it
 * answers for known words and suggestions. Some tests use the en-US dictionary of the system's
 * hunspell folder and fail without it; others write small dictionaries into a temporary folder to
 * control the folder order and the encoding. Callers pass and receive UTF-8 whatever encoding the
 * dictionary's files have.
 */
#include "speech/spelling.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace orvana {
namespace {

namespace fs = std::filesystem;

const std::vector<fs::path> system{"/usr/share/hunspell"};

std::unique_ptr<Spelling::Dictionary> english() {
    auto d = Spelling::Dictionary::open("en-US", system);
    // This reports the missing package but still returns null, so a caller has to check the
    // pointer before using it.
    if (!d) ADD_FAILURE() << "hunspell-en-us is not installed";
    return d;
}

TEST(SpellingDictionary, KnowsWordsAndOffersSpellingsForOthers) {
    auto d = english();
    ASSERT_TRUE(d);
    // Case counts in one direction: "Would" is accepted as a capitalised "would", but "paris" is
    // not accepted for "Paris". The curly apostrophe counts like the straight one, and an empty
    // word is known.
    struct Case {
        const char* word;
        bool known;
    } cases[] = {
        {"would", true},     {"Would", true},      {"guess", true},    {"Paris", true},
        {"paris", false},    {"recieve", false},   {"Dashwod", false}, {"don't", true},
        {"don\u2019t", true}, {"dont'", false},    {"naive", true},    {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(d->known(c.word), c.known) << c.word;

    const auto offered = d->suggestions("recieve");
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "receive");
    EXPECT_LE(d->suggestions("thier", 2).size(), 2u);
}

TEST(SpellingDictionary, AnUninstalledLanguageHasNone) {
    orvana::testing::TempDir empty;
    EXPECT_FALSE(Spelling::Dictionary::open("en-US", {fs::path(empty.path())}));
    EXPECT_FALSE(Spelling::Dictionary::installed("en-US", {fs::path(empty.path())}));
    EXPECT_FALSE(Spelling::Dictionary::open("xx-YY", system));
    EXPECT_FALSE(Spelling::Dictionary::open("not a tag", system));
    EXPECT_TRUE(Spelling::Dictionary::installed("en-US", system));
    EXPECT_EQ(Spelling::languageName("en-US"), "English (US)");
}

TEST(SpellingDictionary, TheUsersFolderComesFirstAndALanguageAloneIsFound) {
    orvana::testing::TempDir user;
    // A dictionary of its own, in ISO 8859-1 as older packages write them.
    std::ofstream(fs::path(user.path()) / "en_US.aff") << "SET ISO8859-1\nTRY aeiouc\n";
    // The first line of a .dic file is its word count. The bytes e9 and ef are the accented
    // letters of the two words in ISO 8859-1, so finding them from UTF-8 text needs a conversion.
    std::ofstream(fs::path(user.path()) / "en_US.dic") << "2\ncaf\xe9\nna\xefve\n";
    fs::copy_file(fs::path(user.path()) / "en_US.aff", fs::path(user.path()) / "fr.aff");
    fs::copy_file(fs::path(user.path()) / "en_US.dic", fs::path(user.path()) / "fr.dic");

    auto d = Spelling::Dictionary::open("en-US", {fs::path(user.path()), "/usr/share/hunspell"});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->affixFile(), fs::path(user.path()) / "en_US.aff");
    EXPECT_TRUE(d->known("café"));
    EXPECT_FALSE(d->known("would")) << "not the system's";
    EXPECT_FALSE(d->known("caf\u0119")) << "a letter ISO 8859-1 cannot hold";
    EXPECT_EQ(d->suggestions("cafe"), std::vector<std::string>{"café"});

    // Only fr.aff and fr.dic exist here, so a tag with a region has to fall back to the bare
    // language.
    auto fr = Spelling::Dictionary::open("fr-CA", {fs::path(user.path())});
    ASSERT_TRUE(fr);
    EXPECT_TRUE(fr->known("naïve"));
}

TEST(SpellingDictionary, ServesSeveralThreadsAtOnce) {
    auto d = english();
    ASSERT_TRUE(d);
    std::vector<std::jthread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // Failures are counted in an atomic and compared once at the end, so the threads
                // make no test assertions themselves.
                if (!d->known("caption") || d->known("captoin")) ++wrong;
                if (d->suggestions("captoin").empty()) ++wrong;
            }
        });
    // Clearing the vector joins the threads, so the count is final when it is read. It also has to
    // come before the counter goes out of scope, because the counter is declared after the vector
    // and destroyed first.
    threads.clear();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvana
