// The player's clock: item seconds that run at the playing rate from an
// anchor in wall time. While sound plays, the main thread moves the anchor
// to where the sound output is, so the pictures follow the sound; without
// sound the wall clock alone drives it. Any thread; internal to the player.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>

namespace orvana::player {

class PlayClock {
public:
    using Wall = std::chrono::steady_clock;

    // Item seconds now.
    [[nodiscard]] double now() const {
        std::lock_guard lock(m_);
        return at(Wall::now());
    }
    [[nodiscard]] bool running() const {
        std::lock_guard lock(m_);
        return running_;
    }
    // The wall moment at which the clock shows `seconds`, for waiting; far
    // in the future while stopped.
    [[nodiscard]] Wall::time_point when(double seconds) const {
        std::lock_guard lock(m_);
        if (!running_) return Wall::now() + std::chrono::hours(1);
        const double wall = (seconds - seconds_) / rate_;
        return anchor_ + std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(wall));
    }

    // Holds the clock at `seconds`.
    void stopAt(double seconds) {
        std::lock_guard lock(m_);
        seconds_ = seconds;
        anchor_ = Wall::now();
        running_ = false;
    }
    // Holds the clock where it is now.
    void stop() {
        std::lock_guard lock(m_);
        seconds_ = at(Wall::now());
        anchor_ = Wall::now();
        running_ = false;
    }
    // Runs from where it is at `rate`.
    void start(double rate) {
        std::lock_guard lock(m_);
        seconds_ = at(Wall::now());
        anchor_ = Wall::now();
        rate_ = rate;
        running_ = true;
    }
    // Says the clock shows `seconds` now, if it runs (the sound's position).
    void follow(double seconds) {
        std::lock_guard lock(m_);
        if (!running_) return;
        seconds_ = seconds;
        anchor_ = Wall::now();
    }

private:
    [[nodiscard]] double at(Wall::time_point t) const {
        if (!running_) return seconds_;
        return seconds_ + rate_ * std::chrono::duration<double>(t - anchor_).count();
    }

    mutable std::mutex m_;  // guards everything below
    double seconds_ = 0;
    Wall::time_point anchor_ = Wall::now();
    double rate_ = 1;
    bool running_ = false;
};

}  // namespace orvana::player
