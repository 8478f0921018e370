// Files of an acoustic model that adapting it needs and the packaged model
// lacks.
//
// Debian's en-us model carries its mixture weights only as `sendump`: the
// weights quantised to a byte each, as the negative logarithm (base 1.0001)
// of the weight shifted right by a few bits, stored feature by feature,
// density by density, senone by senone. SphinxTrain's tools read the float
// `mixture_weights` file instead (the SphinxTrain "s3" format: a text
// header up to "endhdr", a byte-order word, the three dimensions, the count
// and the floats). The weights read back from the bytes are the centres of
// their quantisation steps, normalised per senone and feature, so that
// SphinxTrain's mk_s2sendump makes the same sendump of them again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvana::SpeechModelFiles {

// Mixture weights: for each senone, each feature stream, each density.
struct MixtureWeights {
    std::uint32_t senones = 0;
    std::uint32_t features = 0;
    std::uint32_t densities = 0;
    std::vector<float> values;  // senones × features × densities, each row summing to 1
    [[nodiscard]] float at(std::uint32_t senone, std::uint32_t feature, std::uint32_t density) const {
        return values[(std::size_t(senone) * features + feature) * densities + density];
    }
    friend bool operator==(const MixtureWeights&, const MixtureWeights&) = default;
};

// The weights in a sendump file as PocketSphinx writes and reads it
// (uncompressed, with the row and column counts after the header). Throws
// std::runtime_error naming the file when it cannot be read or is not
// such a file (truncated, counts that do not match its size, a clustered
// or compressed dump).
[[nodiscard]] MixtureWeights readSendump(const std::filesystem::path& file);

// Writes `weights` as a SphinxTrain mixture_weights file. Throws
// std::runtime_error with the system's reason when it cannot be written.
void writeMixtureWeights(const std::filesystem::path& file, const MixtureWeights& weights);

// Reads a SphinxTrain mixture_weights file (either byte order). Throws
// std::runtime_error naming the file when it is not one.
[[nodiscard]] MixtureWeights readMixtureWeights(const std::filesystem::path& file);

}  // namespace orvana::SpeechModelFiles
