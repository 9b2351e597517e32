/*
 * Keeps the time of every presented picture but only the last picture itself, all under one mutex
 * so that a test thread can read while another presents. present() wakes waitForCount() through
 * changed_.
 */
#include "platform/media/testing/recording_video_sink.h"

namespace mirl::platform::media::testing {

Size RecordingVideoSink::pixelSize() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void RecordingVideoSink::present(std::shared_ptr<const VideoImage> image) {
    {
        std::lock_guard lock(mutex_);
        // The time is read before the move below, which leaves image empty. The image must not be
        // null.
        times_.push_back(image->time.seconds());
        last_ = std::move(image);
    }
    changed_.notify_all();
}

void RecordingVideoSink::clear() {
    std::lock_guard lock(mutex_);
    // Only counted: the last picture and the times stay.
    ++clears_;
}

void RecordingVideoSink::setPixelSize(Size size) {
    std::lock_guard lock(mutex_);
    size_ = size;
}

int RecordingVideoSink::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(times_.size());
}

int RecordingVideoSink::clears() const {
    std::lock_guard lock(mutex_);
    return clears_;
}

std::shared_ptr<const VideoImage> RecordingVideoSink::last() const {
    std::lock_guard lock(mutex_);
    return last_;
}

std::vector<double> RecordingVideoSink::times() const {
    std::lock_guard lock(mutex_);
    return times_;
}

bool RecordingVideoSink::waitForCount(int n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // n is a total since construction, not a number of new pictures: after three, waiting for the
    // next one means n = 4. A total already reached returns at once.
    return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(times_.size()) >= n; });
}

}  // namespace mirl::platform::media::testing
