#include "speech/confidence.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>

namespace orvana::SpeechConfidence {

namespace {

// The model's weights, one per feature, and its bias: a logistic
// regression of "the word is right" on the features of the words heard in
// the even-numbered paragraphs of bench/confidence.py's readings by the
// Festival voices kal_diphone and ked_diphone (2464 words, 618 of them
// wrong), fitted by Newton's method with a small ridge
// (`bench/confidence.py --fit`).
constexpr std::array<double, featureCount> weights{0.279, -0.997, -0.533, 0.496, -0.123,
                                                   1.057, -5.563, -0.743, 0.378};
constexpr double bias = 4.402;

const std::unordered_set<std::string>& commonWords() {
    // Made once, on first use (a static local is initialised by one thread
    // while others wait); never changed.
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> out;
        for (const char* file : {"/usr/share/dict/american-english", "/usr/share/dict/words"}) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::ifstream in(file, std::ios::binary);
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) out.insert(text::lowercaseAscii(std::move(line)));
            break;
        }
        return out;
    }();
    return words;
}

}  // namespace

bool common(std::string_view word) {
    const auto& words = commonWords();
    return words.empty() || words.contains(text::lowercaseAscii(std::string(word)));
}

std::array<double, featureCount> features(const Word& word) {
    const auto& c = word.cues;
    const auto logOdds = [](double p) {
        p = std::clamp(p, 1e-4, 1 - 1e-4);
        return std::log(p / (1 - p));
    };
    const int phones = std::max(c.phones, 1);
    return {
        logOdds(c.overlap),
        c.lighter ? 0.0 : 1.0,
        c.heavier ? 0.0 : 1.0,
        c.backoff == 1 ? 1.0 : 0.0,
        double(std::min(phones, 10)),
        std::log(std::max(word.seconds, 0.01) / phones),
        word.known ? 0.0 : 1.0,
        c.spread,
        c.kept,
    };
}

double estimate(const Word& word) {
    const auto x = features(word);
    double z = bias;
    for (std::size_t k = 0; k < featureCount; ++k) z += weights[k] * x[k];
    return std::isfinite(z) ? 1 / (1 + std::exp(-z)) : 0.5;
}

}  // namespace orvana::SpeechConfidence
