// The preview player plays a prepared video with its captions burned in,
// exactly as the export draws them. An item is a PreparedVideo plus what to
// draw over it (an Overlay: the render scene, the canvas and the source's
// orientation); the overlay of the current item can be replaced without
// reopening the file (a refresh), and the next frame shown uses it.
//
// An item plays on its timeline: the kept pieces of the video back to back
// (by default the whole video as one piece). Every time the player takes
// or gives (seek, currentTime, duration, frameShown) is on that timeline;
// playing runs over a join without stopping, as the export plays it.
//
// Frames: a decode thread reads the source with the video pipeline's
// decoder, composes each frame at the overlay's canvas with the caption
// compositor, and hands BGRA frames to the video sink at their presentation
// time. A frame that is already late is skipped without being composed.
// Sound: the source's sound is decoded, resampled to the output device's
// format and played through QAudioSink; while sound plays, its clock is the
// master clock. Without a sound track or without an audio output device,
// the wall clock drives playback.
//
// Threading: a PreviewPlayer lives on the thread that made it (the main
// thread) and every public function is called there; signals are emitted
// there. Opening, decoding, composing and seeking run on the player's own
// threads; their results come back as queued calls that check the player
// still exists. Destroying the player stops and joins its threads.
#pragma once

#include "model/cuts.h"
#include "render/reframe.h"
#include "render/scene.h"
#include "video/pipeline.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVideoSink;
Q_MOC_INCLUDE(<QVideoSink>)

namespace orvana {

class PreviewPlayer : public QObject {
    Q_OBJECT
    // Where frames go: VideoOutput's videoSink in QML, or a sink a test
    // watches. May be null (frames are then composed but shown nowhere).
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

public:
    // What is drawn over an item's frames.
    struct Overlay {
        RenderScene scene;
        Size canvas;  // whole, even pixels
        Orientation orientation = Orientation::up;
    };

    explicit PreviewPlayer(QObject* parent = nullptr);
    ~PreviewPlayer() override;

    [[nodiscard]] QVideoSink* videoSink() const;
    void setVideoSink(QVideoSink* sink);

    // Replaces the current item: pauses, opens `video` on the player's
    // threads and shows its frame at time 0 once opened (a seek to 0 that
    // `seek` may override). The previous item stops at once. With
    // `pictures`, the frames are read from that preview media of the
    // video's source (the same frames at the same times, upright) instead
    // of the source; sound always comes from the source. Preview media
    // that cannot be read is passed over for the source (in the log only).
    // `timeline` holds the kept pieces in seconds from the item's start
    // (start to end); none: the whole item.
    void replaceItem(const VideoPipeline::PreparedVideo& video, Overlay overlay, std::filesystem::path pictures = {},
                     Cuts::Timeline timeline = {});
    // Another timeline for the current item (none: the whole item), used
    // from the next seek on, which the caller makes. Does nothing without
    // an item.
    void setTimeline(Cuts::Timeline timeline);
    // Reads the current item's frames from other preview media (empty:
    // from the source) from now on, at the moment on screen and without
    // stopping: while paused, the frame on screen is shown again from the
    // new file. Does nothing without an item.
    void usePictures(std::filesystem::path pictures);
    // Where frames are read from: the preview media given, or empty.
    [[nodiscard]] std::filesystem::path pictures() const;
    // Replaces only what is drawn over the current item; frames composed
    // from now on use it. Does nothing without an item. While paused,
    // nothing is redrawn until the next seek (see seek()).
    void refresh(Overlay overlay);
    [[nodiscard]] bool hasItem() const;

    // Plays at rate() (1 unless set), or pauses. At the end of the item the
    // player pauses by itself (rate 0) and emits reachedEnd().
    void play();
    void pause();
    // The playing speed while playing, 0.25…4; 0 means paused.
    void setRate(double rate);
    [[nodiscard]] double rate() const;

    // Moves to `seconds` on the timeline (clamped to it) and
    // shows the frame on screen at that moment, not the nearest key frame.
    // `done(true)` is called on the main thread once that frame reached the
    // sink; a seek that a later seek (or a new item) overtook completes
    // with `done(false)` without being carried out, so a burst of seeks
    // only finishes the last one. While paused, a seek to the current time
    // composes the frame again with the current overlay.
    void seek(double seconds, std::function<void(bool finished)> done = {});

    // Timeline seconds of the frame on screen (or the seek target while a
    // seek runs); 0 without an item.
    [[nodiscard]] double currentTime() const;
    // The length of the current item's timeline in seconds; 0 without an
    // item.
    [[nodiscard]] double duration() const;

    // Calls `report(currentTime())` every 1/30 s on the main thread until
    // the observer is removed. Returns its token.
    int addTimeObserver(std::function<void(double seconds)> report);
    void removeTimeObserver(int token);
    [[nodiscard]] int timeObserverCount() const;

    // Frames dropped because they were late, since the item was set.
    [[nodiscard]] long long skippedFrames() const;
    // Frames handed to the sink since the item was set.
    [[nodiscard]] long long shownFrames() const;
    // Whether sound goes to an output device (false: wall clock).
    [[nodiscard]] bool soundPlaying() const;

signals:
    void videoSinkChanged();
    // The rate changed (play, pause, the end of the item).
    void rateChanged();
    void reachedEnd();
    // A frame reached the sink; `seconds` is its time on the timeline.
    void frameShown(double seconds);
    // The item could not be read (damaged file, decoder error). The player
    // pauses; the message is FFmpeg's or the system's.
    void failed(const QString& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvana
