// The player's sound: the item's sound track decoded on its own thread,
// resampled to the output device's format and played through QAudioSink.
// It plays the item's timeline: the kept pieces back to back, faded at the
// joins as the export fades them. While it plays, position() says which
// moment of the timeline is being heard, and the player's clock follows it.
// Lives on the main thread; internal to the player.
#pragma once

#include "model/cuts.h"
#include "video/pipeline.h"

#include <memory>
#include <optional>

namespace orvana::player {

class SoundOutput {
public:
    // Null when the machine has no audio output device (the wall clock then
    // drives playing).
    [[nodiscard]] static std::unique_ptr<SoundOutput> make();
    virtual ~SoundOutput() = default;

    // The item whose sound to play, and its timeline (pieces in seconds
    // from the item's start); silent until follow() says to run.
    virtual void open(const VideoPipeline::PreparedVideo& video, const Cuts::Timeline& timeline) = 0;
    // Another timeline for the item, used from the next follow() that runs.
    virtual void setTimeline(const Cuts::Timeline& timeline) = 0;
    // Plays from `at` (timeline seconds) when `running`, else falls silent.
    // Sound only plays at rate 1; at other rates the wall clock leads.
    virtual void follow(bool running, double rate, double at) = 0;
    // The timeline moment heard now, while sound plays.
    [[nodiscard]] virtual std::optional<double> position() const = 0;
    // Whether sound is going to the device.
    [[nodiscard]] virtual bool active() const = 0;
};

}  // namespace orvana::player
