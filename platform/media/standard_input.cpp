/*
 * Turns a one-way descriptor into a window of bytes that several readers can read, each at its own
 * position. A read is served from the chunks when they hold its position; otherwise one caller
 * becomes the filler and takes bytes from the descriptor with the mutex released, while the others
 * wait on arrived_. The mutex guards the chunks, both offsets and the end and error state. The end
 * of the input and a pipe error last once set, yet bytes still kept are served after either.
 */
#include "platform/media/standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace mirl::platform::media {

namespace {
constexpr int kReadSize = 1 << 16;
// How long one reader waits on the pipe before it looks at its interrupt
// again: a pipe may stay silent for ever.
constexpr int kPollMilliseconds = 50;
}  // namespace

namespace {
std::mutex processInputMutex;
std::shared_ptr<StandardInput> processInput;
}  // namespace

std::shared_ptr<StandardInput> StandardInput::process() {
    std::lock_guard lock(processInputMutex);
    if (!processInput)
        processInput = std::make_shared<StandardInput>(STDIN_FILENO, kDefaultKeptBytes);
    return processInput;
}

void StandardInput::forgetProcessInputForTesting() {
    std::lock_guard lock(processInputMutex);
    processInput.reset();
}

// A failed duplication does not throw: it is stored as pipeError_, and the first read reports it.
// The bound is raised to at least one chunk.
StandardInput::StandardInput(int fd, int64_t keptBytes)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), keptBytes_(std::max(keptBytes, kChunk)) {
    if (fd_ < 0) {
        const int err = errno;
        pipeError_ =
            MediaError(MediaError::Kind::corruptData,
                       "Standard input could not be read: " + std::string(std::strerror(err)), err);
    }
}

StandardInput::~StandardInput() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t StandardInput::keptStart() const {
    std::lock_guard lock(mutex_);
    return start_;
}

int64_t StandardInput::end() const {
    std::lock_guard lock(mutex_);
    return end_;
}

int StandardInput::read(int64_t position, uint8_t* buffer, int size,
                        const std::function<bool()>& interrupted,
                        std::optional<MediaError>& failure) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The order of the checks matters: kept bytes come before the error and the end, so a
        // reader drains what arrived before it learns that the input stopped.
        if (position < start_) {
            failure = droppedError();
            return AVERROR(ESPIPE);
        }
        if (position < end_) {
            const int64_t count = std::min<int64_t>(size, end_ - position);
            copyOut(position, buffer, count);
            return static_cast<int>(count);
        }
        if (pipeError_) {
            failure = pipeError_;
            return AVERROR(EIO);
        }
        if (complete_) return AVERROR_EOF;
        // Called with mutex_ held, so the callback must not call back into this object.
        if (interrupted && interrupted()) return AVERROR_EXIT;
        if (filling_) {
            arrived_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
            continue;
        }
        // The result is not needed: the loop looks at the shared state afresh, since the new bytes
        // may end at or before position.
        fill(lock);
    }
}

bool StandardInput::fill(std::unique_lock<std::mutex>& lock) {
    // Set under the lock, this keeps a second thread off the descriptor while it is unlocked, so
    // blocks are appended in the order they were read.
    filling_ = true;
    lock.unlock();
    std::vector<uint8_t> bytes(kReadSize);
    // Stays -1 with error 0 after a timeout or an interrupted call, which changes no state; 0 is
    // left to mean the end of the input.
    ssize_t got = -1;
    int error = 0;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kPollMilliseconds);
    if (polled < 0) {
        error = errno == EINTR ? 0 : errno;
    } else if (polled > 0) {
        got = ::read(fd_, bytes.data(), bytes.size());
        if (got < 0) error = (errno == EINTR || errno == EAGAIN) ? 0 : errno;
    }
    lock.lock();
    filling_ = false;
    if (got > 0) {
        append(bytes.data(), got);
    } else if (got == 0) {
        complete_ = true;
    } else if (error != 0) {
        pipeError_ = MediaError(
            MediaError::Kind::corruptData,
            "Standard input could not be read: " + std::string(std::strerror(error)), error);
    }
    arrived_.notify_all();
    return got >= 0;
}

void StandardInput::append(const uint8_t* bytes, int64_t count) {
    while (count > 0) {
        if (chunks_.empty() || static_cast<int64_t>(chunks_.back().size()) == kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(static_cast<size_t>(kChunk));
        }
        auto& last = chunks_.back();
        // A block may straddle two chunks: with 1,048,000 bytes in the last one, 576 of 65,536 new
        // bytes fill it and 64,960 open the next.
        const int64_t room = kChunk - static_cast<int64_t>(last.size());
        const int64_t taken = std::min(room, count);
        last.insert(last.end(), bytes, bytes + taken);
        bytes += taken;
        count -= taken;
        end_ += taken;
    }
    dropOldest();
}

// A chunk goes only if keptBytes_ remain without it. With a bound of 2 MB the first is dropped
// when end_ reaches 3 MB.
void StandardInput::dropOldest() {
    // Whole chunks only, so that chunk i always starts at start_ + i * kChunk.
    while (chunks_.size() > 1 && end_ - (start_ + kChunk) >= keptBytes_) {
        chunks_.pop_front();
        start_ += kChunk;
    }
}

// The caller holds mutex_ and has checked that the range lies between start_ and end_. With start_
// at 1 MB, position 2.5 MB falls in chunk 1, 0.5 MB in.
void StandardInput::copyOut(int64_t position, uint8_t* buffer, int64_t count) const {
    while (count > 0) {
        const int64_t offset = position - start_;
        const auto& chunk = chunks_[static_cast<size_t>(offset / kChunk)];
        const int64_t within = offset % kChunk;
        const int64_t taken = std::min(count, static_cast<int64_t>(chunk.size()) - within);
        std::memcpy(buffer, chunk.data() + within, static_cast<size_t>(taken));
        buffer += taken;
        position += taken;
        count -= taken;
    }
}

MediaError StandardInput::droppedError() const {
    const auto megabytes = std::to_string(keptBytes_ >> 20);
    return MediaError(
        MediaError::Kind::unseekableSource,
        "Standard input cannot go back that far: only its last " + megabytes + " MB are kept.",
        ESPIPE);
}

}  // namespace mirl::platform::media
