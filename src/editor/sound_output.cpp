// Who owns what: the QAudioSink and `startedAt` belong to the main thread;
// the feeder thread owns its opened file, decoder and resampler; Feed
// (the request and the bytes waiting for the device) is guarded by its
// mutex and shared by both. QAudioSink pulls bytes on the main thread.
#include "editor/sound_output.h"

#include "model/error.h"
#include "video/joins.h"
#include "video/media.h"
#include "video/splice.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvana::player {

namespace {

// About half a second of sound is decoded ahead of the device.
constexpr double aheadSeconds = 0.5;

struct Feed {
    std::mutex m;
    std::condition_variable_any wake;
    // Guarded by m:
    unsigned long long request = 0;  // bumped by every new start or stop
    bool running = false;
    std::optional<VideoPipeline::PreparedVideo> item;
    Cuts::Timeline timeline;         // seconds from the item's start
    double from = 0;                 // timeline seconds
    std::deque<char> bytes;          // for the device, of the current request
    bool finished = false;           // the request's sound is all in `bytes`
};

// What QAudioSink reads in pull mode: the feed's bytes, as they come. An
// empty feed gives nothing, so the device waits (and its clock stops)
// rather than hearing silence the pictures do not know about.
class FeedDevice final : public QIODevice {
public:
    explicit FeedDevice(Feed& feed) : feed_(feed) {}
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override {
        std::lock_guard lock(feed_.m);
        return static_cast<qint64>(feed_.bytes.size()) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        std::size_t n = 0;
        {
            std::lock_guard lock(feed_.m);
            n = std::min<std::size_t>(static_cast<std::size_t>(max), feed_.bytes.size());
            std::copy_n(feed_.bytes.begin(), n, data);
            feed_.bytes.erase(feed_.bytes.begin(), feed_.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        }
        feed_.wake.notify_all();
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Feed& feed_;
};

// Decodes the requested stretch of sound into the feed, on its own thread.
class Feeder {
public:
    Feeder(Feed& feed, const QAudioFormat& format) : feed_(feed), format_(format) {}

    void run(std::stop_token stop) {
        while (!stop.stop_requested()) {
            unsigned long long request = 0;
            VideoPipeline::PreparedVideo item;
            Cuts::Timeline timeline;
            double from = 0;
            {
                std::unique_lock lock(feed_.m);
                if (!feed_.wake.wait(lock, stop, [&] { return feed_.request != done_ && feed_.running; })) return;
                request = done_ = feed_.request;
                item = *feed_.item;
                timeline = feed_.timeline;
                from = feed_.from;
            }
            try {
                feed(item, timeline, from, request, stop);
            } catch (const std::exception&) {
                // A damaged sound track leaves the rest silent; the picture
                // thread reports damage of the file itself.
                in_.reset();
            }
            std::lock_guard lock(feed_.m);
            if (feed_.request == request) feed_.finished = true;
        }
    }

private:
    bool current(unsigned long long request, std::stop_token stop) {
        if (stop.stop_requested()) return false;
        std::lock_guard lock(feed_.m);
        return feed_.request == request;
    }

    void open(const VideoPipeline::PreparedVideo& item, std::stop_token stop) {
        if (in_ && source_ == item.source) return;
        in_.reset();
        in_.emplace(item.source, stop);
        in_->completeStreamInfo(false);
        index_ = in_->firstAudioStream();
        if (index_ < 0) throw CaptionError::noAudio();
        in_->readOnly(index_);
        codec_ = media::openDecoder((*in_)->streams[index_], 1);
        if (!codec_) throw CaptionError::noAudio();
        decoder_.emplace(*in_, index_, codec_.get());
        source_ = item.source;
    }

    // Decodes the sound of the timeline's pieces from `from` on, in one pass
    // over the source: what lies in a cut is decoded and left out.
    void feed(const VideoPipeline::PreparedVideo& item, const Cuts::Timeline& timeline, double from,
              unsigned long long request, std::stop_token stop) {
        open(item, stop);
        const int rate = format_.sampleRate(), channels = format_.channelCount();
        const bool isFloat = format_.sampleFormat() == QAudioFormat::Float;
        const int bytesPerFrame = format_.bytesPerFrame();
        auto runs = joins::runs(timeline, rate, from);
        if (runs.empty()) return;
        // Spliced in the device's own format, as the resampler gives it, so
        // no second conversion rounds the samples again.
        joins::Splicer splicer(std::move(runs), rate,
                               {.format = isFloat ? joins::Layout::Format::f32 : joins::Layout::Format::s16,
                                .channels = channels});
        const double origin = joins::origin(timeline, from);  // item seconds of sample 0
        media::seekTo(in_->get(), index_, item.start + origin - 0.2);
        decoder_->restart();
        swr_.reset();
        std::optional<long long> next;  // sample (from origin) of the next converted sample
        std::vector<char> out;
        while (media::Frame f = decoder_->next()) {
            if (!current(request, stop)) return;
            if (!swr_) {
                AVChannelLayout layout{};
                av_channel_layout_default(&layout, channels);
                SwrContext* raw = nullptr;
                media::check(swr_alloc_set_opts2(&raw, &layout, isFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, rate,
                                                 &f->ch_layout, static_cast<AVSampleFormat>(f->format), f->sample_rate,
                                                 0, nullptr));
                swr_.reset(raw);
                media::check(swr_init(swr_.get()));
            }
            if (!next) {
                // Sound that starts late is preceded by silence (the splicer's).
                const double t = media::frameTime(f.get(), (*in_)->streams[index_], media::origin(in_->get()));
                next = std::isfinite(t) ? std::llround((t - item.start - origin) * rate) : 0;
            }
            const int room = swr_get_out_samples(swr_.get(), f->nb_samples);
            out.resize(static_cast<std::size_t>(room) * bytesPerFrame);
            auto* o = reinterpret_cast<uint8_t*>(out.data());
            const long long n = media::check(swr_convert(swr_.get(), &o, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples));
            // Keep what falls inside the runs, faded near the joins.
            splicer.add(*next, &o, n);
            while (const auto piece = splicer.next()) {
                const char* bytes = reinterpret_cast<const char*>(piece->planes[0]);
                if (!push(bytes, static_cast<std::size_t>(piece->count) * bytesPerFrame, request, stop)) return;
            }
            *next += n;
            if (splicer.done()) return;
        }
    }

    // Waits while enough is queued; false once the request is over.
    bool push(const char* bytes, std::size_t size, unsigned long long request, std::stop_token stop) {
        const std::size_t ahead = static_cast<std::size_t>(format_.bytesForDuration(static_cast<qint64>(aheadSeconds * 1e6)));
        std::unique_lock lock(feed_.m);
        feed_.wake.wait(lock, stop, [&] { return feed_.request != request || feed_.bytes.size() < ahead; });
        if (stop.stop_requested() || feed_.request != request) return false;
        feed_.bytes.insert(feed_.bytes.end(), bytes, bytes + size);
        return true;
    }

    Feed& feed_;
    QAudioFormat format_;
    unsigned long long done_ = 0;
    std::optional<media::Input> in_;
    std::filesystem::path source_;
    int index_ = -1;
    media::CodecContext codec_;
    std::optional<media::StreamDecoder> decoder_;
    media::Resampler swr_;
};

class DeviceOutput final : public SoundOutput {
public:
    explicit DeviceOutput(const QAudioDevice& device)
        : format_(chooseFormat(device)), sink_(device, format_), stream_(feed_), feeder_(feed_, format_) {
        stream_.open(QIODevice::ReadOnly);
        thread_ = std::jthread([this](std::stop_token stop) { feeder_.run(stop); });
    }
    ~DeviceOutput() override {
        sink_.stop();
        thread_.request_stop();
        thread_.join();
    }

    void open(const VideoPipeline::PreparedVideo& video, const Cuts::Timeline& timeline) override {
        follow(false, 1, 0);
        std::lock_guard lock(feed_.m);
        feed_.item = video.info.hasAudio ? std::optional(video) : std::nullopt;
        feed_.timeline = timeline;
    }

    void setTimeline(const Cuts::Timeline& timeline) override {
        std::lock_guard lock(feed_.m);
        feed_.timeline = timeline;
    }

    void follow(bool running, double rate, double at) override {
        bool play = false;
        {
            std::lock_guard lock(feed_.m);
            play = running && rate == 1 && feed_.item;
            // Already playing from where the clock is: nothing to do.
            if (play && playing_) return;
            ++feed_.request;
            feed_.running = play;
            feed_.from = at;
            feed_.bytes.clear();
            feed_.finished = false;
        }
        feed_.wake.notify_all();
        sink_.stop();
        playing_ = play;
        if (play) {
            startedAt_ = at;
            sink_.start(&stream_);
        }
    }

    [[nodiscard]] std::optional<double> position() const override {
        if (!playing_ || sink_.state() == QAudio::StoppedState) return std::nullopt;
        {
            // Once all the sound has been heard, the wall clock runs the
            // last moments to the end of the item.
            std::lock_guard lock(feed_.m);
            if (feed_.finished && feed_.bytes.empty() && sink_.state() == QAudio::IdleState) return std::nullopt;
        }
        // What the device has taken, less what it still holds unplayed.
        const qint64 held = sink_.bufferSize() - sink_.bytesFree();
        const double heard = static_cast<double>(sink_.processedUSecs() - format_.durationForBytes(std::max<qint64>(held, 0))) / 1e6;
        return startedAt_ + std::max(heard, 0.0);
    }

    [[nodiscard]] bool active() const override { return playing_; }

private:
    static QAudioFormat chooseFormat(const QAudioDevice& device) {
        QAudioFormat f = device.preferredFormat();
        if (f.sampleFormat() != QAudioFormat::Float && f.sampleFormat() != QAudioFormat::Int16)
            f.setSampleFormat(QAudioFormat::Int16);
        if (f.sampleRate() <= 0) f.setSampleRate(48000);
        if (f.channelCount() <= 0) f.setChannelCount(2);
        return f;
    }

    mutable Feed feed_;
    QAudioFormat format_;
    QAudioSink sink_;
    FeedDevice stream_;
    Feeder feeder_;
    bool playing_ = false;
    double startedAt_ = 0;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::make() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    return std::make_unique<DeviceOutput>(device);
}

}  // namespace orvana::player
