// Writing a video's sound as the 16 kHz mono 16-bit WAV file that the
// speech engine reads.
#include "video/pipeline.h"

#include "model/error.h"
#include "model/files.h"
#include "model/uuid.h"
#include "video/media.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace orvana::VideoPipeline {

namespace {

constexpr int sampleRate = 16000;

// A canonical 44-byte-header PCM WAV file, written through a large buffer.
// The header's sizes are filled in by finish(); a file that never gets
// there is removed by the job runner anyway.
class WavWriter {
public:
    explicit WavWriter(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
        if (fd_ < 0) fail();
        buffer_.reserve(bufferSize);
        buffer_.resize(headerSize);  // placeholder header
    }
    ~WavWriter() {
        if (fd_ >= 0) ::close(fd_);
    }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const int16_t* samples, std::size_t count) {
        const char* bytes = reinterpret_cast<const char*>(samples);
        buffer_.insert(buffer_.end(), bytes, bytes + count * sizeof(int16_t));
        dataBytes_ += count * sizeof(int16_t);
        if (buffer_.size() >= bufferSize) flush();
    }

    void finish() {
        flush();
        // Sizes beyond 4 GiB (over 37 hours of sound) cannot be expressed;
        // readers then take the data to run to the end of the file.
        auto size32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
        char header[headerSize];
        char* p = header;
        auto put = [&](const void* data, std::size_t n) { std::memcpy(p, data, n), p += n; };
        auto u32 = [&](std::uint32_t v) { unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; put(b, 4); };
        auto u16 = [&](std::uint16_t v) { unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)}; put(b, 2); };
        put("RIFF", 4);
        u32(size32(dataBytes_ + headerSize - 8));
        put("WAVEfmt ", 8);
        u32(16);          // size of the format chunk
        u16(1);           // PCM
        u16(1);           // channels
        u32(sampleRate);
        u32(sampleRate * 2);  // bytes per second
        u16(2);           // bytes per frame
        u16(16);          // bits per sample
        put("data", 4);
        u32(size32(dataBytes_));
        if (::pwrite(fd_, header, headerSize, 0) != static_cast<ssize_t>(headerSize)) fail();
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail();
    }

private:
    static constexpr std::size_t headerSize = 44;
    static constexpr std::size_t bufferSize = 1 << 20;

    [[noreturn]] static void fail() { throw std::runtime_error(files::systemMessage(errno)); }

    void flush() {
        const char* data = buffer_.data();
        std::size_t left = buffer_.size();
        while (left > 0) {
            ssize_t n = ::write(fd_, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail();
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

    int fd_;
    std::vector<char> buffer_;
    std::uint64_t dataBytes_ = 0;
};

// Converts decoded frames of any layout, format and rate to 16 kHz mono
// signed 16-bit samples. Decoders may change their output format midway
// (a new stream section), so the converter follows the frames.
class MonoConverter {
public:
    explicit MonoConverter(WavWriter& out) : out_(out) {}

    void convert(const AVFrame* frame) {
        if (resampler_.changes(frame)) {
            flush();
            resampler_.fit(frame);
        }
        push(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    // Writes what the converter still holds.
    void flush() {
        if (resampler_.get()) push(nullptr, 0);
    }

private:
    void push(const uint8_t** in, int count) {
        for (;;) {
            int room = swr_get_out_samples(resampler_.get(), count);
            if (room <= 0) return;
            samples_.resize(static_cast<std::size_t>(room));
            auto* out = reinterpret_cast<uint8_t*>(samples_.data());
            int n = media::check(swr_convert(resampler_.get(), &out, room, in, count));
            out_.write(samples_.data(), static_cast<std::size_t>(n));
            // Converting everything given fills at most `room`; only a flush
            // may take several rounds.
            if (in || n == 0) return;
        }
    }

    WavWriter& out_;
    media::MonoResampler resampler_{AV_SAMPLE_FMT_S16, sampleRate};
    std::vector<int16_t> samples_;
};

// The first audio stream of a file, opened for decoding.
struct SoundSource {
    media::Input in;
    int index = -1;
    const AVStream* stream = nullptr;
    media::CodecContext decoder;

    SoundSource(const std::filesystem::path& video, std::stop_token stop) : in(video, std::move(stop)) {
        in.completeStreamInfo(false);
        index = in.firstAudioStream();
        if (index < 0) throw CaptionError::noAudio();
        stream = in->streams[index];
        decoder = media::openDecoder(stream, 1);
        if (!decoder) throw CaptionError::noAudio();
        in.readOnly(index);
    }
};

// What becomes of a decoded frame.
enum class Take { keep, skip, stop };

// Decodes the source from where it stands into a new 16 kHz mono WAV file
// in the temporary folder, keeping the frames `take` keeps (it may publish
// progress) up to the first it stops at. Returns the file; the caller
// deletes it. On every throw no file is left behind.
std::filesystem::path writeWav(SoundSource& source, std::stop_token stop,
                               const std::function<Take(const AVFrame*, JobContext&)>& take) {
    auto output = std::filesystem::temp_directory_path() / ("orv-audio-" + Uuid::random().text() + ".wav");
    run(
        [&](JobContext& job) {
            WavWriter wav(job.output());
            MonoConverter converter(wav);
            // A damaged packet costs its few milliseconds of sound, as in
            // any player; the rest is still worth hearing.
            media::decodeStream(source.in, source.index, source.decoder.get(), [&](media::Frame frame) {
                const Take t = take(frame.get(), job);
                if (t == Take::keep) converter.convert(frame.get());
                return t != Take::stop;
            });
            if (job.stopRequested()) return;
            converter.flush();
            wav.finish();
        },
        output, stop, {});
    return output;
}

}  // namespace

std::filesystem::path extractAudio(const std::filesystem::path& video, std::stop_token stop) {
    SoundSource source(video, stop);
    const AVStream* stream = source.stream;
    const double timeBase = av_q2d(stream->time_base);
    const double start = stream->start_time != AV_NOPTS_VALUE ? static_cast<double>(stream->start_time) * timeBase : 0;
    const double length = source.in->duration != AV_NOPTS_VALUE
                              ? static_cast<double>(source.in->duration) / AV_TIME_BASE
                          : stream->duration != AV_NOPTS_VALUE ? static_cast<double>(stream->duration) * timeBase
                                                               : 0;
    return writeWav(source, stop, [&](const AVFrame* frame, JobContext& job) {
        if (frame->pts != AV_NOPTS_VALUE && length > 0)
            job.publish((static_cast<double>(frame->pts) * timeBase - start) / length);
        return Take::keep;
    });
}

SoundExcerpt extractAudio(const std::filesystem::path& video, double from, double to, std::stop_token stop) {
    SoundSource source(video, stop);
    const double origin = media::origin(source.in.get());
    // A second early: the packet a seek lands on may begin after `from`
    // in files whose index is coarse, and a decoder's first frame after a
    // seek lacks what came before (an AAC frame overlaps its predecessor).
    // Near the start, reading from the start gives exactly the whole file's
    // samples.
    if (from > 1) media::seekTo(source.in.get(), source.index, from - 1);

    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    double began = unknown;
    double at = unknown;  // the time the next frame starts
    const auto wav = writeWav(source, stop, [&](const AVFrame* frame, JobContext& job) {
        double t = media::frameTime(frame, source.stream, origin);
        if (std::isnan(t)) t = at;
        const double length = frame->sample_rate > 0 ? double(frame->nb_samples) / frame->sample_rate : 0;
        at = t + length;
        if (!std::isnan(t)) {
            if (t + length <= from) return Take::skip;
            if (t > to) return Take::stop;
        }
        if (std::isnan(began)) began = std::isnan(t) ? from : t;
        if (!std::isnan(t) && to > from) job.publish((t - from) / (to - from));
        return Take::keep;
    });
    return {wav, std::isnan(began) ? from : began};
}

}  // namespace orvana::VideoPipeline
