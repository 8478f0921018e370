/*
 * Loads the installed English model's sendump as mixture weights, checks their shape and sums,
 * then writes them as a weights file and reads that back. The round trip goes on through two
 * external programs, which must make the identical sendump from the written file. The last test
 * hands both readers damaged bytes, most of them cut from good files, and wants an error that
 * names the file. Packaged files are only read; whatever is written goes into a temporary folder.
 */
#include "speech/model_files.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using namespace SpeechModelFiles;

const fs::path packaged = "/usr/share/pocketsphinx/model/en-us/en-us";

// A file that cannot be opened comes back as an empty string, not as an error.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before a
// reader opens the file.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

TEST(ModelFiles, PackagedSendumpGivesNormalisedWeightsForEverySenone) {
    const auto w = readSendump(packaged / "sendump");
    EXPECT_EQ(w.senones, 5126u);
    EXPECT_EQ(w.features, 3u);
    EXPECT_EQ(w.densities, 128u);
    // 5126 * 3 * 128 = 1,968,384 weights in one flat list. A wrong size stops the test here,
    // before the sums below index into it.
    ASSERT_EQ(w.values.size(), std::size_t(5126) * 3 * 128);
    // The first senone, one inside and the last, 5126 - 1: a wrong offset or stride would show at
    // one of them.
    for (std::uint32_t s : {0u, 1000u, 5125u})
        for (std::uint32_t f = 0; f < 3; ++f) {
            double sum = 0;
            for (std::uint32_t d = 0; d < 128; ++d) sum += w.at(s, f, d);
            EXPECT_NEAR(sum, 1.0, 1e-5) << s << " " << f;
        }
}

// The weights are only worth adapting if they are the packaged ones: the
// sendump SphinxTrain makes of them is the packaged file, byte for byte.
TEST(ModelFiles, MixtureWeightsFileReadsBackAndMakesThePackagedSendumpAgain) {
    testing::TempDir dir;
    const fs::path weights = fs::path(dir.path()) / "mixture_weights";
    const auto w = readSendump(packaged / "sendump");
    writeMixtureWeights(weights, w);
    // Compared exactly, so the file has to keep each weight without rounding.
    EXPECT_EQ(readMixtureWeights(weights), w);

    const fs::path mdef = fs::path(dir.path()) / "mdef.txt", again = fs::path(dir.path()) / "sendump";
    // The next command takes the model definition as text, so this conversion has to come first.
    ASSERT_EQ(testing::run({"pocketsphinx_mdef_convert", "-text", (packaged / "mdef").string(), mdef.string()}).status, 0);
    const auto made = testing::run({"/usr/lib/sphinxtrain/mk_s2sendump", "-pocketsphinx", "yes", "-moddeffn",
                                    mdef.string(), "-mixwfn", weights.string(), "-mwfloor", "1e-8", "-sendumpfn",
                                    again.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // Compared inside EXPECT_TRUE so that a failure does not print both binary files.
    EXPECT_TRUE(bytesOf(again) == bytesOf(packaged / "sendump"));
}

TEST(ModelFiles, DamagedFilesAreRefusedNamingTheFile) {
    testing::TempDir dir;
    const std::string sendump = bytesOf(packaged / "sendump");
    std::string weights;
    {
        const fs::path file = fs::path(dir.path()) / "w";
        // Two senones with two weights each, 2 * 1 * 2 = 4 values, and each pair sums to 1.
        writeMixtureWeights(file, MixtureWeights{2, 1, 2, {0.5f, 0.5f, 0.25f, 0.75f}});
        weights = bytesOf(file);
        EXPECT_EQ(readMixtureWeights(file).values, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.75f}));
    }
    struct Case {
        // Serves as the file's name too, and is the text the error message must contain.
        const char* name;
        std::string bytes;
        bool isSendump;
    };
    // One byte missing and one byte too many are both refused, so a sendump's size has to match
    // exactly.
    const std::vector<Case> cases{
        {"empty", "", true},
        {"text", "hello, this is no model\n", true},
        {"sendump-cut-short", sendump.substr(0, sendump.size() - 1), true},
        {"sendump-header-only", sendump.substr(0, 600), true},
        {"sendump-one-byte-too-many", sendump + "x", true},
        {"weights-empty", "", false},
        {"weights-no-header-end", "s3\nversion 1.0\n", false},
        {"weights-cut-short", weights.substr(0, weights.size() - 2), false},
        {"weights-wrong-magic", "s3\nendhdr\n" + std::string(20, '\x01'), false},
    };
    for (const auto& c : cases) {
        const fs::path file = fs::path(dir.path()) / c.name;
        write(file, c.bytes);
        try {
            if (c.isSendump) (void)readSendump(file);
            else (void)readMixtureWeights(file);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::runtime_error& e) {
            // Only a runtime_error is caught; an exception of another type leaves the loop and
            // fails the test.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW((void)readSendump(fs::path(dir.path()) / "missing"), std::runtime_error);
}

}  // namespace
}  // namespace orvana
