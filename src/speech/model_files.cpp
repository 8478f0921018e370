/*
 * Converts mixture weights between PocketSphinx's bytes and SphinxTrain's floats. Both readers
 * load the whole file, step through its header and dimensions with Reader, and compare the counts
 * with the bytes left before they fill a MixtureWeights. Its values run by senone, feature and
 * density, an order that the float file shares and the sendump does not, so readSendump() also
 * rearranges them. Bad input ends in a std::runtime_error that names the file.
 */
#include "speech/model_files.h"

#include "model/files.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvana::SpeechModelFiles {

namespace fs = std::filesystem;

namespace {

// PocketSphinx keeps senone scores as logarithms in base 1.0001 shifted
// right by this many bits; a sendump byte is such a score.
constexpr int senoneShift = 10;
constexpr double logBase = 1.0001;
constexpr std::uint32_t byteOrderMagic = 0x11223344;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(file.string() + ": cannot be read");
    return bytes;
}

[[noreturn]] void notA(const fs::path& file, const char* what) {
    throw std::runtime_error(file.string() + ": not " + std::string(what));
}

// Reads 32-bit words from a byte string, in the file's byte order.
struct Reader {
    // The text is not owned and must outlive the reader. `at` must never pass its end, or the
    // subtraction in word() would wrap; code that moves `at` itself checks the length first.
    std::string_view bytes;
    std::size_t at = 0;
    bool swap = false;
    bool word(std::uint32_t& out) {
        if (bytes.size() - at < 4) return false;
        std::memcpy(&out, bytes.data() + at, 4);
        at += 4;
        if (swap) out = __builtin_bswap32(out);
        return true;
    }
};

// A count from a header line such as "feature_count 3".
bool headerCount(std::string_view line, std::string_view key, std::uint32_t& out) {
    // The space is required so that a longer name beginning with `key` does not match. When the
    // line does not match or holds no number, `out` keeps its value, which is how readSendump()'s
    // defaults survive.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') return false;
    line.remove_prefix(key.size() + 1);
    return std::from_chars(line.data(), line.data() + line.size(), out).ec == std::errc();
}

// Writes the word in this machine's byte order; the byte order word at the start of the data lets
// a reader detect that.
void put(std::string& out, std::uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

}  // namespace

MixtureWeights readSendump(const fs::path& file) {
    const std::string bytes = readAll(file);
    Reader r{bytes};
    std::uint32_t n = 0;
    if (!r.word(n)) notA(file, "a sendump file");
    // The first string's length tells the byte order.
    if (n == 0 || n > 999) {
        // A length from 1 to 999 becomes at least 65536 when its bytes are reversed, so the two
        // orders cannot be confused: 20 would read as 335544320.
        r.swap = true;
        n = __builtin_bswap32(n);
        if (n == 0 || n > 999) notA(file, "a sendump file");
    }
    std::uint32_t features = 1, clusters = 0;
    for (;;) {
        // A string length of zero ends the header.
        if (n == 0) break;
        if (bytes.size() - r.at < n) notA(file, "a whole sendump file");
        std::string_view line(bytes.data() + r.at, n);
        r.at += n;
        // The stored length may include a closing zero byte, which is not part of the text.
        if (!line.empty() && line.back() == '\0') line.remove_suffix(1);
        headerCount(line, "feature_count", features);
        headerCount(line, "cluster_count", clusters);
        if (!r.word(n)) notA(file, "a whole sendump file");
    }
    if (clusters != 0) throw std::runtime_error(file.string() + ": a compressed sendump, which cannot be adapted");
    std::uint32_t densities = 0, senones = 0;
    if (!r.word(densities) || !r.word(senones)) notA(file, "a whole sendump file");
    // There is one byte for each weight, so the product has to equal exactly what is left of the
    // file.
    const std::uint64_t size = std::uint64_t(features) * densities * senones;
    if (features == 0 || densities == 0 || senones == 0 || size != bytes.size() - r.at)
        notA(file, "a sendump file whose counts match its size");

    // Each byte stands for the weights whose score rounds to it; the
    // middle of that step is the byte times the step.
    double weightOf[256];
    // A larger byte means a smaller weight: 0 stands for 1, 1 for 1.0001 to the power -1024, about
    // 0.903, and 255 for about 5e-12. None is zero, so the sum divided by below is positive.
    for (int v = 0; v < 256; ++v) weightOf[v] = std::pow(logBase, -double(v << senoneShift));
    MixtureWeights w{senones, features, densities, std::vector<float>(size)};
    // Read as unsigned, so that bytes from 128 up do not become negative indices into the table.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + r.at);
    std::vector<double> row(densities);
    for (std::uint32_t s = 0; s < senones; ++s)
        for (std::uint32_t f = 0; f < features; ++f) {
            double sum = 0;
            for (std::uint32_t d = 0; d < densities; ++d)
                sum += row[d] = weightOf[data[(std::size_t(f) * densities + d) * senones + s]];
            float* out = w.values.data() + (std::size_t(s) * features + f) * densities;
            // Rounding to bytes leaves a row's sum off 1, so each weight is divided by it. Two
            // equal bytes in a row of two give 0.5 each, whatever the byte.
            for (std::uint32_t d = 0; d < densities; ++d) out[d] = static_cast<float>(row[d] / sum);
        }
    return w;
}

void writeMixtureWeights(const fs::path& file, const MixtureWeights& w) {
    // The header names no checksum, so readMixtureWeights() expects the file to end right after
    // the floats.
    std::string out = "s3\nversion 1.0\nendhdr\n";
    put(out, byteOrderMagic);
    put(out, w.senones);
    put(out, w.features);
    put(out, w.densities);
    put(out, static_cast<std::uint32_t>(w.values.size()));
    // The floats are copied as they lie in memory, which fits the format's 32-bit values only if a
    // float has four bytes.
    static_assert(sizeof(float) == 4 && std::endian::native == std::endian::little);
    out.append(reinterpret_cast<const char*>(w.values.data()), w.values.size() * sizeof(float));
    files::writeAtomically(file, out);
}

MixtureWeights readMixtureWeights(const fs::path& file) {
    const std::string bytes = readAll(file);
    const auto end = bytes.find("endhdr\n");
    if (!bytes.starts_with("s3\n") || end == std::string::npos) notA(file, "a SphinxTrain parameter file");
    // The search stops at the header's end, so weights whose bytes happen to spell the word are
    // not taken for it.
    const bool checksum = std::string_view(bytes).substr(0, end).find("chksum0") != std::string_view::npos;
    // The 7 is the length of "endhdr" with its newline; the binary part starts there.
    Reader r{bytes, end + 7};
    std::uint32_t magic = 0;
    if (!r.word(magic)) notA(file, "a whole mixture weights file");
    if (magic != byteOrderMagic) {
        if (__builtin_bswap32(magic) != byteOrderMagic) notA(file, "a mixture weights file");
        r.swap = true;
    }
    MixtureWeights w;
    std::uint32_t count = 0;
    if (!r.word(w.senones) || !r.word(w.features) || !r.word(w.densities) || !r.word(count))
        notA(file, "a whole mixture weights file");
    const std::uint64_t size = std::uint64_t(w.senones) * w.features * w.densities;
    // With 2 senones, 1 feature and 4 densities the count must be 8 and 32 bytes must follow, or
    // 36 with a checksum.
    if (count != size || bytes.size() - r.at != size * 4 + (checksum ? 4 : 0))
        notA(file, "a mixture weights file whose counts match its size");
    w.values.resize(size);
    for (auto& v : w.values) {
        std::uint32_t bits = 0;
        // The result can be ignored because the size check above has made sure of a word for each
        // value.
        r.word(bits);
        // The bytes are put in order while still an integer and become a float afterwards, so no
        // float ever holds a reversed pattern.
        v = std::bit_cast<float>(bits);
    }
    return w;
}

}  // namespace orvana::SpeechModelFiles
