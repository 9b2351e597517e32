#pragma once
// A video sink for tests: remembers the pictures it was given and lets a
// test wait for the next one.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/media/video_sink.h"

namespace mirl::platform::media::testing {

class RecordingVideoSink : public VideoSink {
  public:
    explicit RecordingVideoSink(Size pixelSize = {}) : size_(pixelSize) {}
    Size pixelSize() const override;
    void present(std::shared_ptr<const VideoImage> image) override;
    void clear() override;

    void setPixelSize(Size size);
    int count() const;
    int clears() const;
    std::shared_ptr<const VideoImage> last() const;
    std::vector<double> times() const;
    // Waits until at least n pictures came; false on timeout.
    bool waitForCount(int n, std::chrono::milliseconds timeout);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Size size_;
    std::shared_ptr<const VideoImage> last_;
    std::vector<double> times_;
    int clears_ = 0;
};

}  // namespace mirl::platform::media::testing
