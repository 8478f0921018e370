// A short queue between two threads of the export pipeline. Internal to the
// video pipeline.
//
// push() waits while the queue is full and pop() while it is empty; both
// give up when the queue is closed (by either side, or on failure) or the
// stop token fires, even with items still queued: once stopped, nothing
// more is worth encoding. Any thread may call any member.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace orvana::VideoPipeline {

template <class T>
class Channel {
public:
    explicit Channel(std::size_t capacity) : capacity_(capacity) {}

    // False when the item was not taken: the queue is closed or stopped.
    bool push(T item, std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return closed_ || items_.size() < capacity_; })) return false;
        if (closed_ || stop.stop_requested()) return false;
        items_.push_back(std::move(item));
        cv_.notify_all();
        return true;
    }

    // Nothing when the queue is closed and empty, or stopped.
    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return closed_ || !items_.empty(); })) return std::nullopt;
        if (items_.empty() || stop.stop_requested()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        cv_.notify_all();
        return item;
    }

    // No more items will come; those queued can still be taken. Wakes every
    // waiting push() and pop().
    void close() {
        std::lock_guard lock(m_);
        closed_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;  // guards items_ and closed_
    std::condition_variable_any cv_;
    std::deque<T> items_;
    bool closed_ = false;
    std::size_t capacity_;
};

}  // namespace orvana::VideoPipeline
