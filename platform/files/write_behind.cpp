#include "platform/files/write_behind.h"

#include <fcntl.h>

namespace mirl::platform::files {

namespace {
constexpr std::uint64_t kStep = 8 * 1024 * 1024;
}  // namespace

WriteBehind::WriteBehind(int descriptor) : descriptor_(descriptor) {
    thread_ = std::thread([this] { writeBack(); });
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void WriteBehind::appended(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    written_ += bytes;
    if (written_ - started_ >= kStep) changed_.notify_one();
}

void WriteBehind::writeBack() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || written_ - started_ >= kStep; });
        if (stopping_) return;
        const std::uint64_t from = started_;
        const std::uint64_t to = written_;
        started_ = to;
        lock.unlock();
        // Without a wait flag this takes up no write error, which the final
        // flush reports; it blocks only while the disk's queue is full.
        (void)::sync_file_range(descriptor_, static_cast<off64_t>(from),
                                static_cast<off64_t>(to - from), SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
}

}  // namespace mirl::platform::files
