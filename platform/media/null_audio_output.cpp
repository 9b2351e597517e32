#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/media/audio_output.h"

namespace mirl::platform::media {

namespace {

// A virtual device with a 100 ms buffer that plays at exactly its sample
// rate on the steady clock.
class NullAudioOutput final : public AudioOutput {
  public:
    bool open(int sampleRate, int channels) override {
        std::lock_guard lock(mutex_);
        rate_ = sampleRate;
        (void)channels;
        capacity_ = sampleRate / 10;
        written_ = played_ = 0;
        anchor_ = Clock::now();
        return sampleRate > 0;
    }

    size_t write(const float*, size_t frames, const std::atomic<bool>& abort) override {
        size_t accepted = 0;
        while (accepted < frames && !abort.load()) {
            int64_t room;
            {
                std::lock_guard lock(mutex_);
                advance();
                room = capacity_ - (written_ - played_);
                if (room > 0) {
                    const auto n = static_cast<int64_t>(
                        std::min<size_t>(static_cast<size_t>(room), frames - accepted));
                    written_ += n;
                    accepted += static_cast<size_t>(n);
                    continue;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return accepted;
    }

    int64_t queuedFrames() override {
        std::lock_guard lock(mutex_);
        advance();
        return written_ - played_;
    }

    void setPaused(bool paused) override {
        std::lock_guard lock(mutex_);
        advance();
        paused_ = paused;
        anchor_ = Clock::now();
    }

    void flush() override {
        std::lock_guard lock(mutex_);
        advance();
        written_ = played_;
    }

    std::string name() const override { return "null"; }

  private:
    using Clock = std::chrono::steady_clock;

    void advance() {
        const auto now = Clock::now();
        if (!paused_) {
            const auto elapsed = std::chrono::duration<double>(now - anchor_).count();
            const auto frames = static_cast<int64_t>(elapsed * rate_);
            // An empty device plays silence: time spent empty is not owed later.
            played_ = std::min(written_, played_ + frames);
            anchor_ += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(frames) / std::max(rate_, 1)));
            if (played_ == written_) anchor_ = now;
        } else {
            anchor_ = now;
        }
    }

    std::mutex mutex_;
    int rate_ = 48000;
    int64_t capacity_ = 4800;
    int64_t written_ = 0;
    int64_t played_ = 0;
    bool paused_ = false;
    Clock::time_point anchor_ = Clock::now();
};

}  // namespace

std::unique_ptr<AudioOutput> makeNullAudioOutput() { return std::make_unique<NullAudioOutput>(); }

}  // namespace mirl::platform::media
