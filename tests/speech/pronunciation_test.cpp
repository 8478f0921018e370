/*
 * Checks how written caption words become phones, from the spelling down to the worker process
 * that guesses unknown words. A written word is split into spoken forms, a dictionary lookup gives
 * the forms it knows their phones, and a guess covers others by turning espeak-ng's IPA into the
 * phones the acoustic model has. The model's own phone set is the filter that ties these steps
 * together, so several tests load it first. Tests here read the pocketsphinx model installed on
 * the machine, and the guessing tests also need a built worker and espeak-ng's voices.
 */
#include "speech/pronunciation.h"

#include "model/error.h"
#include "speech/worker_protocol.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using namespace SpeechPronunciation;
using Forms = std::vector<std::string>;

// The dictionary file sits directly in this folder, while the acoustic model is a subfolder that
// is again called en-us, hence the repeated name in the paths below.
const fs::path debianModel = "/usr/share/pocketsphinx/model/en-us";

TEST(SpeechPronunciation, WrittenWordsAreSpokenAsDictionaryWords) {
    struct Case {
        const char* written;
        const char* language;
        Forms spoken;
    };
    // Each row gives the exact forms in order. An empty list means nothing is spoken, as for a
    // lone dash. The language decides the separators: "2,5" is a decimal in German, while the
    // commas in "1,000,000" only group digits in English.
    const Case cases[] = {
        // punctuation, case and apostrophes
        {"Hello,", "en-US", {"hello"}},
        {"“(HELLO!)”", "en-US", {"hello"}},
        {"Don't", "en-US", {"don't"}},
        {"Don’t", "en-US", {"don't"}},
        {"‘Don’t’", "en-US", {"don't"}},
        {"dogs'", "en-US", {"dogs"}},
        {"—", "en-US", {}},
        {"…", "en-US", {}},
        {"well-known", "en-US", {"well", "known"}},
        {"either/or", "en-US", {"either", "or"}},
        // numbers, in the language's words and separators
        {"42", "en-US", {"forty", "two"}},
        {"42.", "", {"forty", "two"}},
        {"1,000,000", "en-US", {"one", "million"}},
        {"3.5", "en-US", {"three", "point", "five"}},
        {"1999", "en-US", {"nineteen", "ninety", "nine"}},
        {"12345", "en-US", {"twelve", "thousand", "three", "hundred", "forty", "five"}},
        {"007", "en-US", {"zero", "zero", "seven"}},
        {"3rd", "en-US", {"third"}},
        {"21st,", "en-US", {"twenty", "first"}},
        {"mp3", "en-US", {"mp", "three"}},
        {"$5", "en-US", {"five", "dollars"}},
        {"$1", "en-US", {"one", "dollar"}},
        {"50%", "en-US", {"fifty", "percent"}},
        {"&", "en-US", {"and"}},
        {"42", "de-DE", {"zweiundvierzig"}},
        {"2,5", "de-DE", {"zwei", "komma", "fünf"}},
        {"1.000", "de-DE", {"eintausend"}},
        // words in other scripts, lowered by their language's rules
        {"ÉCOLE", "fr-FR", {"école"}},
        {"Москва.", "ru-RU", {"москва"}},
        {"東京", "ja-JP", {"東京"}},
        {"DİYARBAKIR", "tr-TR", {"diyarbakır"}},
    };
    for (const auto& c : cases) EXPECT_EQ(spokenForms(c.written, c.language), c.spoken) << c.written;
}

// A dictionary with variants, tabs and runs of spaces, as Sphinx's are written.
fs::path fixtureDictionary(const testing::TempDir& dir) {
    const fs::path file = fs::path(dir.path()) / "words.dict";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any test reads the file.
    std::ofstream(file) << "don't D OW N T\n"
                           "hello HH AH L OW\n"
                           "hello(2) HH EH L OW\n"
                           "tab\tT  AE B\r\n"
                           "hello-world HH AH L OW W ER L D\n";
    return file;
}

TEST(SpeechPronunciation, TheDictionaryGivesEachFormItsFirstEntry) {
    testing::TempDir dir;
    // The repeated "hello" yields one entry, taken from the first line and not from "hello(2)".
    // "world" occurs only inside "hello-world", which is a different entry, so it is absent from
    // the result.
    const auto found = lookup(fixtureDictionary(dir), {"hello", "don't", "tab", "world", "hello"});
    const std::unordered_map<std::string, std::string> expected{
        {"hello", "HH AH L OW"}, {"don't", "D OW N T"}, {"tab", "T AE B"}};
    EXPECT_EQ(found, expected);

    const auto debian = lookup(debianModel / "cmudict-en-us.dict", {"hello", "don't", "zorblaxian"});
    const std::unordered_map<std::string, std::string> known{{"hello", "HH AH L OW"}, {"don't", "D OW N T"}};
    EXPECT_EQ(debian, known);

    // A dictionary that cannot be read is an error, whereas a word it lacks is merely left out.
    EXPECT_THROW((void)lookup(fs::path(dir.path()) / "missing.dict", {"hello"}), std::runtime_error);
}

TEST(SpeechPronunciation, ModelPhonesComeFromEitherFormOfMdef) {
    const auto debian = modelPhones(debianModel / "en-us");  // the binary form
    EXPECT_EQ(debian.size(), 42u);
    for (const char* p : {"AA", "ZH", "SIL", "NG", "+NSN+"}) EXPECT_TRUE(debian.contains(p)) << p;

    testing::TempDir dir;
    // The last row describes AA between SIL and Z, not a new base phone, so four rows give a set
    // of three.
    std::ofstream(fs::path(dir.path()) / "mdef") << "0.3\n3 n_base\n1 n_tri\n12 n_state_map\n"
                                                    "# base lft rt p attrib tmat ... state id's ...\n"
                                                    "AA - - - n/a 0 0 1 2 N\n"
                                                    "SIL - - - filler 1 3 4 5 N\n"
                                                    "Z - - - n/a 2 6 7 8 N\n"
                                                    "AA SIL Z i n/a 0 9 10 11 N\n";
    EXPECT_EQ(modelPhones(dir.path()), (std::set<std::string>{"AA", "SIL", "Z"}));
    // A missing model gives an empty set instead of an exception, which is why tests that need the
    // real one should look at its size first.
    EXPECT_TRUE(modelPhones(fs::path(dir.path()) / "nothing").empty());
}

TEST(SpeechPronunciation, EspeaksPhonesBecomeTheModelsPhones) {
    const std::set<std::string> english = modelPhones(debianModel / "en-us");
    ASSERT_FALSE(english.empty());
    // In the IPA an underscore parts the phones and a space parts words. Stress marks vanish, and
    // one symbol may give several phones: "əl" in "b_ˈɑː_ɾ_əl" becomes "AH L". A symbol with no
    // counterpart, as in the last row, adds nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"h_ə_l_ˈoʊ", "HH AH L OW"},
        {"tʃ_ˈɜː_tʃ", "CH ER CH"},
        {"dʒ_ˈʌ_dʒ", "JH AH JH"},
        {"n_ˈʌ_t_ʃ_ɛ_l", "N AH T SH EH L"},  // t and ʃ apart are no affricate
        {"t͡ʃ_ˈiː_z", "CH IY Z"},
        {"θ_ˈɔː_t", "TH AO T"},
        {"f_ˈɑː_ð_ɚ", "F AA DH ER"},
        {"m_ˈɛ_ʒ_ɚ", "M EH ZH ER"},
        {"j_ˈɛ_s", "Y EH S"},
        {"s_ˈɪ_ŋ", "S IH NG"},
        {"b_ˈɑː_ɾ_əl", "B AA T AH L"},
        {"ɐ_b_ˈaʊ_t", "AH B AW T"},
        {"b_ˈɔɪ d_ˈeɪ", "B OY D EY"},
        {"ɡ_ˈəʊ", "G OW"},
        {"m_ˈaɪ", "M AY"},
        {"f_ˈaɪɚ", "F AY ER"},
        {"n_ˈɜːɹ_s", "N ER S"},
        {"ʃ_ˈʊɹ", "SH UH R"},
        {"k_ˈæ_t", "K AE T"},
        {"l_ˈɒ_x", "L AO HH"},
        {"z_ˈɑː_tʃ_ɪ_ɾ_əl", "Z AA CH IH T AH L"},
        {"ɹ_ᵻ_p_ˈiː_t", "R IH P IY T"},
        {"ʃ_ˈɛ(fr)ʁ_i(en)", "SH EH R IY"},  // espeak-ng names a change of language
        {"ʘ", ""},
    };
    for (const auto& [ipa, phones] : cases) EXPECT_EQ(arpabet(ipa, english), phones) << ipa;
    // Only the model's phones.
    EXPECT_EQ(arpabet("h_ə_l_ˈoʊ", {"AH", "L", "OW"}), "AH L OW");
}

TEST(SpeechPronunciation, TheWorkerGuessesWordsNoDictionaryHas) {
    const std::set<std::string> english = modelPhones(debianModel / "en-us");
    // Four words go in and two entries come out: the word with a line break and the empty word are
    // skipped without spoiling the others.
    const auto guessed = guess({"zorblaxian", "orvana", "two\nlines", ""}, "en-US", debianModel / "en-us", {});
    ASSERT_EQ(guessed.size(), 2u);
    EXPECT_EQ(guessed.at("orvana"), "AO R V AA N AH");
    std::istringstream phones(guessed.at("zorblaxian"));
    int count = 0;
    // SIL is in the model's set but stands for silence, so it must not turn up inside a word's
    // pronunciation.
    for (std::string p; phones >> p; ++count) EXPECT_TRUE(english.contains(p) && p != "SIL") << p;
    EXPECT_GE(count, 8);
    // With WNOHANG, waitpid gives 0 for a child still running and its id for one not yet reaped.
    // Only -1 with ECHILD shows that no child of this process is left.
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) << "the worker is gone";
}

TEST(SpeechPronunciation, NothingIsGuessedWithoutTheWorkerOrAVoice) {
    const fs::path acoustic = debianModel / "en-us";
    // A worker that cannot be run yields no guesses rather than an exception, so callers see the
    // same result as for a language without a voice.
    EXPECT_TRUE(guess({"orvana"}, "en-US", acoustic, {}, fs::path(ORVANA_SOURCE_DIR) / "no-such-worker").empty());
    EXPECT_TRUE(guess({"orvana"}, "qaa-QM", acoustic, {}).empty());  // a language espeak-ng has no voice for
    std::stop_source stop;
    // The stop is requested before the call, so cancelling is told apart from having no guesses:
    // it throws.
    stop.request_stop();
    EXPECT_THROW((void)guess({"orvana"}, "en-US", acoustic, stop.get_token()), Cancelled);
}

TEST(SpeechPronunciation, ThePronouncingWorkersArgumentsReadBack) {
    using namespace SpeechWorker;
    const Pronouncing p{"en-us", 4242};
    const auto written = arguments(p);
    // The views point into the strings of `written`, which therefore has to outlive `read`.
    const std::vector<std::string_view> read(written.begin(), written.end());
    EXPECT_EQ(parsePronouncing(read), p);
    EXPECT_EQ(parseArguments(read), std::nullopt) << "not taken for recognition";
    const auto recognition = arguments(SpeechWorker::Setup{});
    // The opposite direction: recognition arguments must not parse as a pronouncing job, so the
    // two kinds of worker start cannot be confused.
    EXPECT_EQ(parsePronouncing(std::vector<std::string_view>(recognition.begin(), recognition.end())), std::nullopt);
}

}  // namespace
}  // namespace orvana
