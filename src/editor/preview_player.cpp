// The preview player: a picture thread that decodes, composes and times
// the frames, a sound thread (sound_output.cpp) that feeds the audio
// device, and the main thread that owns the public state.
//
// Who owns what:
// - Impl's fields marked [main] belong to the main thread (the player's
//   thread); nothing else touches them.
// - Exchange is what the main thread tells the picture thread: the item,
//   the overlay, the seek asked for and whether to play. Its fields are
//   guarded by Exchange::m, except `clock` (its own lock) and `skipped`
//   (atomic).
// - PictureWorker's fields (the opened file, the decoder, the compositor,
//   the last decoded source frame) belong to the picture thread alone.
// - Results come back as queued calls on the player object, tagged with
//   the item's generation so that a late frame or error of a replaced item
//   is dropped. Qt drops queued calls to an object that is destroyed, and
//   the destructor joins the threads before the object goes.
#include "editor/preview_player.h"

#include "editor/play_clock.h"
#include "editor/sound_output.h"
#include "model/error.h"
#include "render/compositor.h"
#include "video/media.h"

#include <QMetaObject>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orvana {

namespace {

using player::PlayClock;

// What the compositor needs for one overlay, made once per refresh: the
// instruction for the source's stored pictures, and one for preview media,
// whose pictures stand upright already.
struct Drawing {
    CaptionInstruction instruction;
    CaptionInstruction upright;
    Size canvas;

    explicit Drawing(PreviewPlayer::Overlay o)
        : instruction(o.scene, o.orientation), upright(std::move(o.scene), Orientation::up), canvas(o.canvas) {}
};

// The timeline of an item: the pieces given, or the whole item.
Cuts::Timeline timelineFor(const VideoPipeline::PreparedVideo& item, Cuts::Timeline given) {
    if (!given.pieces.empty()) return given;
    const double length = std::max(item.end - item.start, 0.0);
    return Cuts::Timeline{{Cuts::Piece{0, length, 0}}};
}

// Seconds within which a frame counts as starting at a moment.
constexpr double slack = 1e-4;

// A seek forward by less than this decodes on from where the reader is,
// instead of going back to a key frame (a slider dragged slowly forward).
constexpr double decodeOnLimit = 1.0;

}  // namespace

struct Exchange {
    std::mutex m;
    std::condition_variable_any wake;
    // Guarded by m:
    unsigned long long generation = 0;  // the item's; bumped by every replaceItem
    std::optional<VideoPipeline::PreparedVideo> item;
    Cuts::Timeline timeline;  // the item's, never empty while there is an item
    bool itemChanged = false;
    std::filesystem::path pictures;  // preview media to read pictures from; empty: the source
    bool picturesChanged = false;    // for the current item
    std::stop_source session;  // stops the reads of the current item
    std::shared_ptr<const Drawing> drawing;
    long long seekId = 0;  // the latest seek asked for
    double seekTarget = 0;
    bool seekPending = false;
    bool playing = false;
    double rate = 1;  // while playing

    PlayClock clock;
    std::atomic<long long> skipped{0};
};

namespace {

// What the picture thread reports; called on the main thread through
// queued calls on the player object.
class Reports {
public:
    virtual void shown(unsigned long long generation, const QVideoFrame& frame, double time, long long seekId) = 0;
    virtual void ended(unsigned long long generation) = 0;
    virtual void failed(unsigned long long generation, const QString& message) = 0;

protected:
    ~Reports() = default;
};

// Runs on the picture thread: opens items, seeks, and plays their frames.
class PictureWorker {
public:
    PictureWorker(Exchange& x, QObject* player, Reports* reports) : x_(x), player_(player), reports_(reports) {}

    void run(std::stop_token stop) {
        while (!stop.stop_requested()) {
            VideoPipeline::PreparedVideo item;
            std::filesystem::path pictures;
            std::stop_token session;
            unsigned long long generation = 0;
            {
                std::unique_lock lock(x_.m);
                if (!x_.wake.wait(lock, stop, [&] { return x_.itemChanged; })) return;
                x_.itemChanged = false;
                if (!x_.item) continue;
                item = *x_.item;
                timeline_ = x_.timeline;
                pictures = x_.pictures;
                x_.picturesChanged = false;
                session = x_.session.get_token();
                generation = x_.generation;
            }
            std::stop_source reads;
            std::stop_callback onStop(stop, [&] { reads.request_stop(); });
            std::stop_callback onReplace(session, [&] { reads.request_stop(); });
            try {
                play(item, pictures, generation, reads.get_token());
            } catch (const Cancelled&) {
            } catch (const std::exception& e) {
                if (!reads.stop_requested()) fail(generation, e.what());
            }
            reset();
        }
    }

private:
    struct Held {
        media::Frame frame;
        double time = 0;  // item seconds
    };

    void reset() {
        piece_ = 0;
        decoder_.reset();
        codec_.reset();
        input_.reset();
        upright_ = false;
        last_ = {};
        next_ = {};
        ended_ = false;
    }

    void play(const VideoPipeline::PreparedVideo& item, const std::filesystem::path& pictures,
              unsigned long long generation, std::stop_token reads) {
        generation_ = generation;
        start_ = item.start;
        length_ = item.end - item.start;
        fps_ = item.info.fps;
        source_ = item.source;
        open(pictures, reads);

        for (;;) {
            std::optional<std::pair<long long, double>> seek;
            std::optional<std::filesystem::path> switchTo;
            {
                std::unique_lock lock(x_.m);
                x_.wake.wait(lock, reads, [&] { return x_.seekPending || x_.playing || x_.picturesChanged; });
                if (reads.stop_requested()) return;
                if (x_.picturesChanged) {
                    x_.picturesChanged = false;
                    switchTo = x_.pictures;
                } else if (x_.seekPending) {
                    x_.seekPending = false;
                    seek = {x_.seekId, x_.seekTarget};
                    timeline_ = x_.timeline;  // a new timeline comes with the seek that follows it
                }
            }
            if (switchTo) switchPictures(*switchTo, reads);
            else if (seek) seekTo(seek->first, seek->second, reads);
            else if (ended_) finish(reads);
            else playOne(reads);
        }
    }

    // Opens the file pictures are read from: preview media (`pictures`),
    // or the source when there is none or it cannot be read (the failure
    // only goes to the log: the preview works on from the source).
    void open(const std::filesystem::path& pictures, std::stop_token reads) {
        reset();
        upright_ = false;
        if (!pictures.empty()) {
            try {
                openFile(pictures, reads, media::Clock::sourceTimes);
                upright_ = true;
                return;
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception& e) {
                if (reads.stop_requested()) throw Cancelled();
                qWarning("Preview media %s cannot be read (%s); playing from the video", pictures.c_str(), e.what());
                reset();
            }
        }
        openFile(source_, reads, media::Clock::container);
    }

    void openFile(const std::filesystem::path& file, std::stop_token reads, media::Clock clock) {
        input_.emplace(file, reads);
        input_->completeStreamInfo(true);
        index_ = input_->firstVideoStream();
        if (index_ < 0) throw CaptionError::notAVideo();
        input_->readOnly(index_);
        codec_ = media::openDecoder((*input_)->streams[index_]);
        if (!codec_) throw CaptionError::notAVideo();
        decoder_.emplace(*input_, index_, codec_.get());
        origin_ = media::origin(input_->get(), clock);
        const AVRational rate = (*input_)->streams[index_]->avg_frame_rate;
        frameLength_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : fps_ > 1 ? 1 / fps_ : 1.0 / 30;
    }

    // Reads pictures from another file from now on, at the moment on
    // screen: paused, that moment's frame is shown again from the new file;
    // playing, the new file is read from the clock's moment on.
    void switchPictures(const std::filesystem::path& pictures, std::stop_token reads) {
        const bool wasEnded = ended_;
        double now = 0;
        bool playing = false;
        {
            std::lock_guard lock(x_.m);
            now = std::clamp(x_.clock.now(), 0.0, timeline_.length());
            playing = x_.playing;
        }
        open(pictures, reads);
        if (playing) {
            piece_ = timeline_.pieceAt(now);
            const double at = timeline_.toSource(now);
            if (decodeTo(at, true, reads) && missedFrame(at)) {
                last_ = {};
                decodeTo(at, false, reads);
            }
        } else {
            seekTo(0, now, reads);
        }
        ended_ = wasEnded;
    }

    // Whether a later seek or another item overtook the work at hand.
    bool overtaken(std::stop_token reads) {
        if (reads.stop_requested()) return true;
        std::lock_guard lock(x_.m);
        return x_.seekPending;
    }

    // The next frame with a time, from the one held back or the decoder.
    std::optional<Held> pull() {
        if (next_.frame) return std::exchange(next_, {});
        while (media::Frame f = decoder_->next()) {
            const double t = media::frameTime(f.get(), (*input_)->streams[index_], origin_);
            if (std::isfinite(t)) return Held{std::move(f), t - start_};
        }
        return std::nullopt;
    }

    // The source's presentation time (stream time base) of item seconds.
    [[nodiscard]] int64_t sourcePts(double seconds) const {
        const AVStream* s = (*input_)->streams[index_];
        return static_cast<int64_t>(std::floor((seconds + start_ + origin_) / av_q2d(s->time_base)));
    }

    // Decodes up to the frame on screen at `target` into last_ (the next
    // one, when read, into next_): the last one that starts by then, or the
    // first one when none does. False when overtaken.
    bool decodeTo(double target, bool discard, std::stop_token reads) {
        // The decoder stands just after last_ (and next_, if held).
        const bool decodeOn = last_.frame && target >= last_.time && target < last_.time + decodeOnLimit;
        if (!decodeOn) {
            media::seekTo(input_->get(), index_, start_ + target, origin_);
            decoder_->restart();
            last_ = {};
            next_ = {};
        }
        // A frame that starts a whole frame or more before the target has
        // a successor that starts by then, so it is never on screen: the
        // decoder may leave it out if no other frame refers to it. Nothing
        // is converted or composed on the way.
        decoder_->discardBefore(discard ? sourcePts(target - frameLength_) : AV_NOPTS_VALUE);
        bool done = true;
        while (auto f = pull()) {
            if (f->time > target + slack) {
                next_ = std::move(*f);
                break;
            }
            last_ = std::move(*f);
            if (overtaken(reads)) {
                done = false;
                break;
            }
        }
        decoder_->discardBefore(AV_NOPTS_VALUE);
        return done;
    }

    // Whether a frame the decoder left out could be the one on screen at
    // `target` instead of last_ (a stream whose frames are further apart
    // than its frame rate says, or one read on after late frames were
    // left out while playing).
    [[nodiscard]] bool missedFrame(double target) const {
        const int64_t dropped = decoder_->discardedUpTo();
        if (dropped == AV_NOPTS_VALUE) return false;
        if (!last_.frame || last_.time > target + slack) return true;
        const AVStream* s = (*input_)->streams[index_];
        const double droppedTime = static_cast<double>(dropped) * av_q2d(s->time_base) - origin_ - start_;
        return droppedTime > last_.time - slack;
    }

    // Shows the frame on screen at timeline second `output`.
    void seekTo(long long id, double output, std::stop_token reads) {
        ended_ = false;
        output = std::clamp(output, 0.0, timeline_.length());
        piece_ = timeline_.pieceAt(output);
        const double target = timeline_.toSource(output);
        const bool onLast = last_.frame && last_.time <= target + slack &&
                            target < (next_.frame ? next_.time : last_.time + frameLength_) - slack;
        if (!onLast && !decodeAt(target, reads)) return;
        show(last_.frame.get(), std::clamp(target, 0.0, length_), output, id);
        std::lock_guard lock(x_.m);
        if (x_.playing && !x_.seekPending) x_.clock.start(x_.rate);
    }

    // Decodes up to the frame on screen at item second `target` into last_,
    // every frame decoded when the quick way may have left it out. False
    // when overtaken.
    bool decodeAt(double target, std::stop_token reads) {
        if (!decodeTo(target, true, reads)) return false;
        if (missedFrame(target)) {
            last_ = {};  // from the key frame again, every frame decoded
            if (!decodeTo(target, false, reads)) return false;
        }
        if (!last_.frame && next_.frame) last_ = std::exchange(next_, {});
        return true;
    }

    void playOne(std::stop_token reads) {
        // A frame already late when its packet is read is late when it
        // comes out of the decoder too, and is dropped below: the decoder
        // may leave it out if no other frame refers to it. Two frames of
        // margin, since following the sound may move the clock back a little.
        const double now = x_.clock.now();
        decoder_->discardBefore(sourcePts(timeline_.toSource(std::max(now - 2 * frameLength_, 0.0))));
        auto f = pull();
        const Cuts::Piece* piece = &timeline_.pieces[piece_];
        while (f && f->time >= piece->end - slack && piece_ + 1 < timeline_.pieces.size()) {
            // The rest of this piece is cut: on from the next piece's start,
            // whose first frame is due at the join.
            next_ = std::move(*f);
            piece = &timeline_.pieces[++piece_];
            if (!decodeAt(piece->start, reads)) return;
            f = last_.frame ? std::optional(std::exchange(last_, {})) : std::nullopt;
        }
        if (!f || f->time >= length_ - slack || f->time >= piece->end - slack) {
            if (f) next_ = std::move(*f);
            finish(reads);
            return;
        }
        const double due = piece->output + std::max(f->time - piece->start, 0.0);
        // A frame whose moment has passed (the next one is due) is dropped
        // before any work is spent on it.
        if (x_.clock.now() >= due + frameLength_) {
            x_.skipped.fetch_add(1, std::memory_order_relaxed);
            last_ = std::move(*f);
            return;
        }
        QVideoFrame frame = compose(f->frame.get(), f->time);
        {
            std::unique_lock lock(x_.m);
            x_.wake.wait_until(lock, reads, x_.clock.when(due),
                               [&] { return x_.seekPending || !x_.playing || x_.clock.now() >= due; });
            // The clock may have been moved by the sound; wait on until it
            // reaches the frame unless something else came up.
            while (!reads.stop_requested() && !x_.seekPending && x_.playing && x_.clock.now() < due)
                x_.wake.wait_until(lock, reads, std::min(x_.clock.when(due), PlayClock::Wall::now() + std::chrono::milliseconds(20)),
                                   [&] { return x_.seekPending || !x_.playing; });
            if (reads.stop_requested() || x_.seekPending || !x_.playing) {
                next_ = std::move(*f);  // shown when playing resumes
                return;
            }
        }
        post(std::move(frame), due, 0);
        last_ = std::move(*f);
    }

    // The item has no more frames: the last one stays for its whole
    // moment, then the player pauses at the end.
    void finish(std::stop_token reads) {
        {
            std::unique_lock lock(x_.m);
            const double end = timeline_.length();
            x_.wake.wait_until(lock, reads, x_.clock.when(end), [&] { return x_.seekPending || !x_.playing; });
            if (reads.stop_requested() || x_.seekPending || !x_.playing) return;
            x_.playing = false;
            x_.clock.stopAt(end);
        }
        ended_ = true;
        QMetaObject::invokeMethod(
            player_, [r = reports_, generation = generation_] { r->ended(generation); }, Qt::QueuedConnection);
    }

    // Composes `source` at item second `time` and shows it as timeline
    // second `output`.
    void show(const AVFrame* source, double time, double output, long long seekId) {
        post(compose(source, time), output, seekId);
    }

    QVideoFrame compose(const AVFrame* source, double time) {
        std::shared_ptr<const Drawing> drawing;
        {
            std::lock_guard lock(x_.m);
            drawing = x_.drawing;
        }
        const int w = static_cast<int>(drawing->canvas.width), h = static_cast<int>(drawing->canvas.height);
        // Composed straight into the frame's memory: the compositor sets
        // every pixel of the canvas, so nothing needs copying after it.
        QVideoFrame frame(QVideoFrameFormat(QSize(w, h), QVideoFrameFormat::Format_BGRA8888_Premultiplied));
        if (!frame.map(QVideoFrame::WriteOnly)) throw std::bad_alloc();
        compositor_.render(PixelView{frame.bits(0), w, h, frame.bytesPerLine(0)}, source,
                           upright_ ? drawing->upright : drawing->instruction, time);
        frame.unmap();
        return frame;
    }

    void post(QVideoFrame frame, double time, long long seekId) {
        QMetaObject::invokeMethod(
            player_,
            [r = reports_, frame = std::move(frame), time, seekId, generation = generation_] {
                r->shown(generation, frame, time, seekId);
            },
            Qt::QueuedConnection);
    }

    void fail(unsigned long long generation, std::string message) {
        QMetaObject::invokeMethod(
            player_,
            [r = reports_, generation, message = QString::fromStdString(message)] { r->failed(generation, message); },
            Qt::QueuedConnection);
    }

    Exchange& x_;
    QObject* player_;
    Reports* reports_;

    unsigned long long generation_ = 0;
    double start_ = 0, length_ = 0, frameLength_ = 1.0 / 30, fps_ = 0;
    std::filesystem::path source_;
    Cuts::Timeline timeline_;  // the item's (item seconds → timeline seconds)
    std::size_t piece_ = 0;    // the piece being played
    bool upright_ = false;  // reading preview media, whose pictures stand upright
    std::optional<media::Input> input_;
    int index_ = -1;
    double origin_ = 0;  // the stamp, in seconds, of source time 0 in input_
    media::CodecContext codec_;
    std::optional<media::StreamDecoder> decoder_;
    Held last_;      // the source frame on screen (or last skipped), kept for redraws
    Held next_;      // decoded but not yet due
    bool ended_ = false;
    CaptionCompositor compositor_;
};

}  // namespace

struct PreviewPlayer::Impl final : Reports {
    explicit Impl(PreviewPlayer* q) : q(q), worker(x, q, this) {}

    PreviewPlayer* q;                                // [main]
    QPointer<QVideoSink> sink;                       // [main]
    QVideoFrame current;                             // [main] the frame last shown
    std::optional<VideoPipeline::PreparedVideo> item;  // [main]
    unsigned long long generation = 0;               // [main]
    bool playing = false;                            // [main]
    double speed = 1;                                // [main]
    long long seekId = 0;                            // [main] the latest seek
    bool seeking = false;                            // [main] that seek has not shown its frame yet
    double seekTarget = 0;                           // [main]
    std::function<void(bool)> seekDone;              // [main]
    long long shownCount = 0;                        // [main]
    std::map<int, std::function<void(double)>> observers;  // [main]
    int nextToken = 1;                               // [main]
    QTimer ticker;                                   // [main]
    std::unique_ptr<player::SoundOutput> sound;      // [main]

    Exchange x;
    PictureWorker worker;
    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread thread;

    Cuts::Timeline timeline;                         // [main] the item's
    [[nodiscard]] double duration() const { return item ? timeline.length() : 0; }

    void overtakeSeek() {
        if (!seekDone) return;
        QMetaObject::invokeMethod(q, [done = std::exchange(seekDone, {})] { done(false); }, Qt::QueuedConnection);
    }

    void setPlaying(bool on) {
        if (on == playing) return;
        playing = on;
        emit q->rateChanged();
    }

    // Tells the picture thread and the clock where playing stands.
    void applyPlaying() {
        {
            std::lock_guard lock(x.m);
            x.playing = playing;
            if (playing && !seeking) x.clock.start(speed);
            else x.clock.stop();
            x.rate = speed;
        }
        x.wake.notify_all();
        if (sound) sound->follow(playing && !seeking, speed, x.clock.now());
    }

    void shown(unsigned long long gen, const QVideoFrame& frame, double time, long long id) override {
        if (gen != generation) return;
        current = frame;
        if (sink) sink->setVideoFrame(frame);
        ++shownCount;
        emit q->frameShown(time);
        if (id != 0 && id == seekId && seeking) {
            seeking = false;
            if (playing) applyPlaying();
            if (auto done = std::exchange(seekDone, {})) done(true);
        }
    }

    void ended(unsigned long long gen) override {
        if (gen != generation) return;
        setPlaying(false);
        applyPlaying();
        emit q->reachedEnd();
    }

    void failed(unsigned long long gen, const QString& message) override {
        if (gen != generation) return;
        setPlaying(false);
        seeking = false;
        applyPlaying();
        if (auto done = std::exchange(seekDone, {})) done(false);
        emit q->failed(message);
    }

    void tick() {
        if (sound && playing) {
            if (auto at = sound->position()) x.clock.follow(*at);
        }
        const double t = q->currentTime();
        // Observers may remove themselves (or others) while being called.
        for (int token : [&] {
                 std::vector<int> tokens;
                 for (const auto& [k, _] : observers) tokens.push_back(k);
                 return tokens;
             }()) {
            auto it = observers.find(token);
            if (it != observers.end()) {
                auto report = it->second;
                report(t);
            }
        }
    }
};

PreviewPlayer::PreviewPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {
    d->ticker.setTimerType(Qt::PreciseTimer);
    d->ticker.setInterval(1000 / 30);
    connect(&d->ticker, &QTimer::timeout, this, [this] { d->tick(); });
    d->sound = player::SoundOutput::make();
    d->thread = std::jthread([this](std::stop_token stop) { d->worker.run(stop); });
}

PreviewPlayer::~PreviewPlayer() {
    {
        std::lock_guard lock(d->x.m);
        d->x.session.request_stop();
    }
    d->thread.request_stop();
    d->thread.join();
    d->sound.reset();
}

QVideoSink* PreviewPlayer::videoSink() const { return d->sink; }

void PreviewPlayer::setVideoSink(QVideoSink* sink) {
    if (d->sink == sink) return;
    d->sink = sink;
    // A sink that comes after the first frame shows it at once.
    if (sink && d->current.isValid()) sink->setVideoFrame(d->current);
    emit videoSinkChanged();
}

void PreviewPlayer::replaceItem(const VideoPipeline::PreparedVideo& video, Overlay overlay,
                                std::filesystem::path pictures, Cuts::Timeline timeline) {
    d->setPlaying(false);
    d->overtakeSeek();
    d->item = video;
    d->timeline = timelineFor(video, std::move(timeline));
    ++d->generation;
    d->shownCount = 0;
    d->seeking = true;
    d->seekTarget = 0;
    const long long id = ++d->seekId;
    {
        std::lock_guard lock(d->x.m);
        d->x.session.request_stop();
        d->x.session = std::stop_source();
        d->x.generation = d->generation;
        d->x.item = video;
        d->x.timeline = d->timeline;
        d->x.itemChanged = true;
        d->x.drawing = std::make_shared<const Drawing>(std::move(overlay));
        d->x.pictures = std::move(pictures);
        d->x.picturesChanged = false;
        d->x.seekId = id;
        d->x.seekTarget = 0;
        d->x.seekPending = true;
        d->x.playing = false;
        d->x.clock.stopAt(0);
        d->x.skipped = 0;
    }
    d->x.wake.notify_all();
    if (d->sound) d->sound->open(video, d->timeline);
}

void PreviewPlayer::setTimeline(Cuts::Timeline timeline) {
    if (!d->item) return;
    d->timeline = timelineFor(*d->item, std::move(timeline));
    {
        std::lock_guard lock(d->x.m);
        d->x.timeline = d->timeline;
    }
    if (d->sound) d->sound->setTimeline(d->timeline);
}

void PreviewPlayer::refresh(Overlay overlay) {
    if (!d->item) return;
    auto drawing = std::make_shared<const Drawing>(std::move(overlay));
    std::lock_guard lock(d->x.m);
    d->x.drawing = std::move(drawing);
}

bool PreviewPlayer::hasItem() const { return d->item.has_value(); }

void PreviewPlayer::usePictures(std::filesystem::path pictures) {
    if (!d->item) return;
    {
        std::lock_guard lock(d->x.m);
        if (d->x.pictures == pictures) return;
        d->x.pictures = std::move(pictures);
        d->x.picturesChanged = true;
    }
    d->x.wake.notify_all();
}

std::filesystem::path PreviewPlayer::pictures() const {
    std::lock_guard lock(d->x.m);
    return d->x.pictures;
}

void PreviewPlayer::play() {
    if (!d->item) return;
    d->setPlaying(true);
    d->applyPlaying();
}

void PreviewPlayer::pause() {
    d->setPlaying(false);
    d->applyPlaying();
}

void PreviewPlayer::setRate(double rate) {
    if (!(rate > 0)) {
        pause();
        return;
    }
    const double speed = std::clamp(rate, 0.25, 4.0);
    if (speed != d->speed) {
        d->speed = speed;
        if (d->playing) {
            d->applyPlaying();
            emit rateChanged();
        }
    }
    play();
}

double PreviewPlayer::rate() const { return d->playing ? d->speed : 0; }

void PreviewPlayer::seek(double seconds, std::function<void(bool)> done) {
    if (!d->item) {
        if (done) QMetaObject::invokeMethod(this, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    if (!std::isfinite(seconds)) seconds = 0;
    const double target = std::clamp(seconds, 0.0, d->duration());
    d->overtakeSeek();
    d->seekDone = std::move(done);
    d->seeking = true;
    d->seekTarget = target;
    const long long id = ++d->seekId;
    {
        std::lock_guard lock(d->x.m);
        d->x.seekId = id;
        d->x.seekTarget = target;
        d->x.seekPending = true;
        d->x.clock.stopAt(target);
    }
    d->x.wake.notify_all();
    if (d->sound) d->sound->follow(false, d->speed, target);
}

double PreviewPlayer::currentTime() const {
    if (!d->item) return 0;
    if (d->seeking) return d->seekTarget;
    return std::clamp(d->x.clock.now(), 0.0, d->duration());
}

double PreviewPlayer::duration() const { return d->duration(); }

int PreviewPlayer::addTimeObserver(std::function<void(double)> report) {
    const int token = d->nextToken++;
    d->observers.emplace(token, std::move(report));
    if (!d->ticker.isActive()) d->ticker.start();
    return token;
}

void PreviewPlayer::removeTimeObserver(int token) {
    d->observers.erase(token);
    if (d->observers.empty()) d->ticker.stop();
}

int PreviewPlayer::timeObserverCount() const { return static_cast<int>(d->observers.size()); }

long long PreviewPlayer::skippedFrames() const { return d->x.skipped.load(std::memory_order_relaxed); }

long long PreviewPlayer::shownFrames() const { return d->shownCount; }

bool PreviewPlayer::soundPlaying() const { return d->sound && d->sound->active(); }

}  // namespace orvana
