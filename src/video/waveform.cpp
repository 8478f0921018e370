// Waveform peaks: decoding the sound to mono floats at its own rate (no
// resampling: a mix of channels is all the peaks need), folded block by
// block, and a small binary file in the cache.
#include "video/waveform.h"

#include "model/error.h"
#include "model/files.h"
#include "video/media.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace orvana::Waveform {

namespace fs = std::filesystem;

namespace {

constexpr const char* fileName = "waveform.peaks";
// Raised when the file's layout or its blocks' meaning changes.
constexpr std::string_view magic = "ORVPEAK1";

// What identifies a source file as it is now (as the preview copy's record does).
struct Stamp {
    // The four fields are eight bytes each with no padding between them, so a Stamp can be written
    // to the file and read back as raw bytes.
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    // These tell a file put in the source's place from the source itself, even when size and time
    // agree.
    std::uint64_t inode = 0, device = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// Follows symbolic links; a missing file, or anything but a regular file, gives nothing. Seconds
// and nanoseconds join into one number: 5 s and 20 ns give 5'000'000'020.
std::optional<Stamp> stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{static_cast<std::uint64_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
                 static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

// Clamping first keeps louder samples from overflowing the byte, and makes the range symmetric: −1
// gives −127, never −128, and 0.5 gives 63.5, rounded to 64.
std::int8_t toByte(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127)); }

// Folds mono samples into level-0 blocks.
class Folder {
public:
    // 44100 Hz gives 441 samples a block. A rate under 50 would round to 0, a count add() could
    // never reach, hence the floor of 1.
    explicit Folder(int rate) : perBlock_(std::max(1, static_cast<int>(std::lround(rate / blocksPerSecond)))) {}

    // Silence up to block `block` (sound that starts late, or a gap).
    void padTo(std::size_t block) {
        // The open block's index is low_.size(). Closing it first keeps its samples apart from
        // those after the gap: with 3 finished blocks and an open one, padTo(6) makes that one
        // block 3, adds silence as 4 and 5, and the next sample starts block 6. A block already
        // reached changes nothing.
        if (count_ > 0 && block > low_.size()) finishBlock();
        while (low_.size() < block) {
            low_.push_back(0);
            high_.push_back(0);
            loudness_.push_back(0);
        }
    }
    void add(const float* s, int n) {
        for (int i = 0; i < n; ++i) {
            const float v = s[i];
            // Both extremes start from 0, so a block's low is never above 0 and its high never
            // below it.
            lo_ = std::min(lo_, v);
            hi_ = std::max(hi_, v);
            // Scaled to 16-bit steps, the unit loudness is measured in.
            const double q = double(v) * 32768.0;
            sum_ += q * q;
            // A block may stay open from one call to the next, so frames need not end where blocks
            // do.
            if (++count_ == perBlock_) finishBlock();
        }
    }
    [[nodiscard]] std::size_t blocks() const { return low_.size(); }
    // Moves the vectors out, so the folder is spent afterwards; hence the call on an rvalue only.
    Peaks finish() && {
        // A last block that is only part full still counts as one; its loudness is averaged over
        // the samples it has.
        if (count_ > 0) finishBlock();
        Peaks p;
        if (low_.empty()) return p;
        Level l0{1 / blocksPerSecond, std::move(low_), std::move(high_)};
        p.loudness = std::move(loudness_);
        p.levels.push_back(std::move(l0));
        // Coarser levels until one block spans more than a minute or so.
        while (p.levels.back().low.size() > 1 && p.levels.back().blockSeconds < 60) {
            // Refers into p.levels, which the push_back below may move, so it must not be used
            // after that.
            const Level& below = p.levels.back();
            Level up;
            up.blockSeconds = below.blockSeconds * levelFactor;
            // Rounded up, so leftover blocks get one of their own: 9 blocks make 3, the last
            // joining just one.
            const std::size_t n = (below.low.size() + levelFactor - 1) / levelFactor;
            up.low.resize(n);
            up.high.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t b = i * levelFactor, e = std::min(below.low.size(), b + levelFactor);
                up.low[i] = *std::min_element(below.low.begin() + b, below.low.begin() + e);
                up.high[i] = *std::max_element(below.high.begin() + b, below.high.begin() + e);
            }
            p.levels.push_back(std::move(up));
        }
        return p;
    }

private:
    void finishBlock() {
        low_.push_back(toByte(lo_));
        high_.push_back(toByte(hi_));
        // The mean square in dB. The added 1 makes silence 0 instead of minus infinity; a block at
        // full scale has a mean of 32768², about 90.3 dB.
        loudness_.push_back(static_cast<float>(10 * std::log10(1 + sum_ / std::max(count_, 1))));
        lo_ = hi_ = 0;
        sum_ = 0;
        count_ = 0;
    }

    int perBlock_;
    float lo_ = 0, hi_ = 0;
    double sum_ = 0;
    int count_ = 0;
    // Always grown together, one entry each per block, so one index serves all three.
    std::vector<std::int8_t> low_, high_;
    std::vector<float> loudness_;
};

// Converts decoded frames of any layout and format to mono floats at their
// own rate; follows a decoder that changes its format midway.
class MonoFloats {
public:
    // The samples of `frame`, valid until the next call.
    std::pair<const float*, int> convert(const AVFrame* frame) {
        SwrContext* swr = resampler_.fit(frame);
        // An upper bound, not the exact count; an error comes back negative and must not turn into
        // a huge size.
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        samples_.resize(static_cast<std::size_t>(std::max(room, 0)));
        // Packed mono has a single plane, so the address of this one pointer serves as the array
        // of planes swr_convert expects.
        auto* out = reinterpret_cast<uint8_t*>(samples_.data());
        const int n = media::check(
            swr_convert(swr, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples));
        return {samples_.data(), n};
    }

private:
    media::MonoResampler resampler_{AV_SAMPLE_FMT_FLT, 0};
    std::vector<float> samples_;
};

// Copies the value's bytes in the machine's own order, so T must be trivially copyable and Reader
// must ask for the same type.
template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
void putAll(std::string& out, const std::vector<T>& v) {
    // The count goes first, always 64 bits wide, so that getAll() knows where the elements end.
    put(out, static_cast<std::uint64_t>(v.size()));
    out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// Reads the file's bytes in order; any short read makes it damaged.
struct Reader {
    // A view only: the string it was made from must outlive the reader.
    std::string_view bytes;
    // Once false it stays false, so a caller may read several values and check once; a value that
    // could not be read is zero.
    bool ok = true;
    template <class T>
    T get() {
        T v{};
        if (bytes.size() < sizeof v) {
            ok = false;
            return v;
        }
        // Copied rather than cast, since the position in the file need not be aligned for T.
        std::memcpy(&v, bytes.data(), sizeof v);
        bytes.remove_prefix(sizeof v);
        return v;
    }
    template <class T>
    std::vector<T> getAll() {
        const auto n = get<std::uint64_t>();
        // Dividing avoids the overflow that n * sizeof(T) could have with a damaged count, and the
        // check comes before any memory is taken for it.
        if (!ok || n > bytes.size() / sizeof(T)) {
            ok = false;
            return {};
        }
        std::vector<T> v(n);
        std::memcpy(v.data(), bytes.data(), n * sizeof(T));
        bytes.remove_prefix(n * sizeof(T));
        return v;
    }
};

}  // namespace

double Peaks::seconds() const {
    return levels.empty() ? 0 : static_cast<double>(levels.front().low.size()) / blocksPerSecond;
}

std::size_t Peaks::levelFor(double secondsPerPixel) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
        if (levels[i].blockSeconds <= secondsPerPixel) best = i;
    return best;
}

std::pair<float, float> Peaks::range(double from, double to, std::size_t level) const {
    // Written as a negation so that NaN is refused too.
    if (level >= levels.size() || !(to > from)) return {0, 0};
    const Level& l = levels[level];
    const auto n = static_cast<double>(l.low.size());
    // Rounded outwards, so a block touched only in part counts: 0.015 to 0.032 s at level 0 reads
    // blocks 1 and 2. Clamping comes before the casts because a negative or huge double has no
    // valid std::size_t.
    const double b = std::clamp(std::floor(from / l.blockSeconds), 0.0, n);
    const double e = std::clamp(std::ceil(to / l.blockSeconds), 0.0, n);
    if (e <= b) return {0, 0};
    const auto bi = static_cast<std::size_t>(b), ei = static_cast<std::size_t>(e);
    const std::int8_t lo = *std::min_element(l.low.begin() + bi, l.low.begin() + ei);
    const std::int8_t hi = *std::max_element(l.high.begin() + bi, l.high.begin() + ei);
    return {lo / 127.0f, hi / 127.0f};
}

Peaks compute(const fs::path& source, std::stop_token stop, const std::function<void(double)>& progress) {
    media::Input in(source, stop);
    in.completeStreamInfo(false);
    const int index = in.firstAudioStream();
    if (index < 0) return {};
    const AVStream* stream = in->streams[index];
    media::CodecContext decoder = media::openDecoder(stream, 1);
    if (!decoder) return {};
    in.readOnly(index);
    const double origin = media::origin(in.get());
    // In seconds; 0 when the container does not tell, and then no progress is reported.
    const double length = in->duration != AV_NOPTS_VALUE ? static_cast<double>(in->duration) / AV_TIME_BASE : 0;

    // Made at the first usable frame, which brings the sample rate; still empty at the end if no
    // such frame came.
    std::optional<Folder> folder;
    MonoFloats mono;
    double reported = 0;
    try {
        media::decodeStream(in, index, decoder.get(), [&](media::Frame frame) {
            if (frame->sample_rate <= 0 || frame->nb_samples <= 0) return true;
            if (!folder) folder.emplace(frame->sample_rate);
            const double t = media::frameTime(frame.get(), stream, origin);
            // A frame stamped later than the blocks so far reach (a late
            // start, a gap in the stream) begins at its own time.
            if (std::isfinite(t) && t > 0) {
                // The small addition undoes rounding: 0.29 * 100 comes out just under 29 and would
                // fall into block 28.
                const auto block = static_cast<std::size_t>(std::floor(t * blocksPerSecond + 1e-6));
                // With 100 blocks finished, a frame stamped in block 101 is simply appended, so
                // jitter in the times adds no silence; from 102 on the gap is filled. This must
                // come before the frame's samples are added.
                if (block > folder->blocks() + 1) folder->padTo(block);
            }
            const auto [samples, n] = mono.convert(frame.get());
            folder->add(samples, n);
            if (progress && length > 0) {
                // Capped because the sound may run longer than the stated length.
                const double done = std::min(1.0, folder->blocks() / blocksPerSecond / length);
                if (done - reported >= 0.01) progress(reported = done);
            }
            return !stop.stop_requested();
        });
    } catch (const std::runtime_error&) {
        // Sound that cannot be decoded draws as none; the rest of the
        // editor still works.
        if (stop.stop_requested()) throw Cancelled();
        return {};
    }
    // Decoding may also end without an error after a stop; the peaks are then incomplete and must
    // not be returned as whole.
    if (stop.stop_requested()) throw Cancelled();
    if (!folder) return {};
    return std::move(*folder).finish();
}

fs::path file(const fs::path& folder) { return folder / fileName; }

void save(const Peaks& peaks, const fs::path& folder, const fs::path& source) {
    const auto stamp = stampOf(source);
    if (!stamp) throw fs::filesystem_error("the video is gone", source, std::make_error_code(std::errc::no_such_file_or_directory));
    if (!fs::is_directory(folder))
        throw fs::filesystem_error("no such folder", folder, std::make_error_code(std::errc::no_such_file_or_directory));
    (void)files::privateFolder(folder);
    // load() reads the parts in this same order: magic, stamp, number of levels, each level,
    // loudness. A change here needs one there and a new magic.
    std::string out(magic);
    put(out, *stamp);
    put(out, static_cast<std::uint32_t>(peaks.levels.size()));
    for (const Level& l : peaks.levels) {
        put(out, l.blockSeconds);
        putAll(out, l.low);
        putAll(out, l.high);
    }
    putAll(out, peaks.loudness);
    files::writeAtomically(file(folder), out);
}

std::optional<Peaks> load(const fs::path& folder, const fs::path& source) {
    const auto stamp = stampOf(source);
    if (!stamp) return std::nullopt;
    std::ifstream in(file(folder), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{bytes};
    if (!r.bytes.starts_with(magic)) return std::nullopt;
    r.bytes.remove_prefix(magic.size());
    // The stamp is compared before anything else is read, so peaks of a changed source cost no
    // further parsing.
    if (r.get<Stamp>() != *stamp || !r.ok) return std::nullopt;
    Peaks p;
    const auto levels = r.get<std::uint32_t>();
    // Bounds the loop against a damaged count; finish() makes far fewer.
    if (!r.ok || levels > 64) return std::nullopt;
    for (std::uint32_t i = 0; i < levels; ++i) {
        Level l;
        l.blockSeconds = r.get<double>();
        l.low = r.getAll<std::int8_t>();
        l.high = r.getAll<std::int8_t>();
        // range() uses the size of low to index high and divides by blockSeconds, so neither a
        // mismatch nor a zero, negative or NaN length may get through.
        if (!r.ok || l.low.size() != l.high.size() || !(l.blockSeconds > 0)) return std::nullopt;
        p.levels.push_back(std::move(l));
    }
    p.loudness = r.getAll<float>();
    // Bytes left over mean a layout other than the one save() writes.
    if (!r.ok || !r.bytes.empty()) return std::nullopt;
    if (!p.levels.empty() && p.loudness.size() != p.levels.front().low.size()) return std::nullopt;
    return p;
}

}  // namespace orvana::Waveform
