/*
 * Moves bytes from the caller's thread to a sink on a worker thread through a bounded queue of
 * fixed-size buffers. append fills one buffer and handOver queues it; drain takes buffers from the
 * front, writes them and returns them emptied for reuse. The mutex guards the queue, the spares,
 * the buffer count, the stop flags and the failure, while filling_ belongs to the caller's thread
 * alone.
 */
#include "network-media/pipelined_sink.h"

#include <algorithm>

namespace mirl {

namespace {
// Large enough that the other sink writes in big pieces, and that those
// queued cover the seconds an encrypted sink's keys take to make; few
// enough that a save, which runs beside playback in the player, holds at
// most six of them: those queued, the one filling and the one being
// written.
constexpr std::size_t kBufferSize = 2 * 1024 * 1024;
constexpr std::size_t kMaxQueued = 4;
}  // namespace

PipelinedSink::PipelinedSink(SinkMaker makeSink) : makeSink_(std::move(makeSink)) {
    filling_.reserve(kBufferSize);
    buffersMade_ = 1;
    worker_ = std::thread([this] { drain(); });
}

PipelinedSink::~PipelinedSink() { cancel(); }

void PipelinedSink::append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Starting from an empty buffer, 9 MiB makes four hand-overs and leaves 1 MiB waiting.
        const std::size_t take = std::min(bytes.size(), kBufferSize - filling_.size());
        filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + take);
        bytes = bytes.subspan(take);
        if (filling_.size() == kBufferSize) handOver();
    }
    // A piece that fills no buffer never reaches handOver, so the failure is looked for here too.
    std::lock_guard lock(mutex_);
    throwIfFailed();
}

void PipelinedSink::handOver() {
    std::unique_lock lock(mutex_);
    // A failure ends the wait as well: the worker has then stopped, and no place would ever come
    // free.
    changed_.wait(lock, [this] { return queued_.size() < kMaxQueued || failure_; });
    throwIfFailed();
    queued_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = Buffer();
        filling_.reserve(kBufferSize);
        ++buffersMade_;
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

std::size_t PipelinedSink::mostBytesHeld() {
    std::lock_guard lock(mutex_);
    return buffersMade_ * kBufferSize;
}

void PipelinedSink::drain() {
    try {
        sink_ = makeSink_();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queued_.empty() || closing_ || discarding_; });
        if (discarding_ || failure_ || queued_.empty()) return;
        Buffer buffer = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
        lock.unlock();
        try {
            // Written without the lock, so the caller can queue more meanwhile. fail() takes the
            // mutex itself and must not be called with it held.
            sink_->append(buffer);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        buffer.clear();
        lock.lock();
        spare_.push_back(std::move(buffer));
    }
}

void PipelinedSink::fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    changed_.notify_all();
}

void PipelinedSink::throwIfFailed() {
    if (failure_) std::rethrow_exception(failure_);
}

void PipelinedSink::stopWorker(bool flush) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (flush) {
            closing_ = true;
        } else {
            discarding_ = true;
        }
        changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

void PipelinedSink::finish() {
    if (!filling_.empty()) handOver();
    stopWorker(true);
    // Checked after the join, since the last queued buffer can fail too; with the worker gone no
    // lock is needed.
    throwIfFailed();
    sink_->finish();
    // Set only once the sink's finish() has returned: if that throws, cancel() still reaches the
    // sink.
    settled_ = true;
}

void PipelinedSink::cancel() noexcept {
    // Drops what is queued, but waits for a running append or makeSink_ to return.
    stopWorker(false);
    if (settled_) return;
    settled_ = true;
    if (sink_) sink_->cancel();
}

}  // namespace mirl
