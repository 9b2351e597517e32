#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace mirl {

// The newest seconds of the playing audio as mono float samples (full scale
// ±1), in a ring behind one mutex. Thread-safe.
class LiveCaptionPCMBuffer {
  public:
    struct PCM {
        std::vector<float> samples;
        double sampleRate = 0;
    };
    struct Levels {
        float peak = 0;
        float rms = 0;
        double seconds = 0;
    };

    // Holds at most max(maxSeconds, 0.1) seconds.
    explicit LiveCaptionPCMBuffer(double maxSeconds);

    // A new rate (more than 1 Hz away) or capacity clears the ring.
    void configure(double sampleRate);
    void append(const std::vector<float>& mono, bool countsAsProcessCall);
    // Render blocks that delivered audio, counted where they were played.
    void addProcessCalls(std::uint64_t count);

    double bufferedSeconds() const;
    std::uint64_t processCallCount() const;
    // The newest samples, up to `duration`; none below 0.15 s buffered.
    std::optional<PCM> recentPCM(double duration) const;
    std::optional<Levels> audioLevels(double duration) const;

    // For the tests.
    std::size_t capacity() const;
    std::int64_t writeIndex() const;

  private:
    struct State {
        std::vector<float> ring;
        std::int64_t writeIndex = 0;
        std::int64_t storedSampleCount = 0;
        double sampleRate = 48000;
        std::uint64_t processCalls = 0;
    };
    std::int64_t capacityFor(double rate) const;
    static std::vector<float> recentSamplesLocked(std::int64_t count, const State& state);

    mutable std::mutex mutex_;
    State state_;
    const double maxSeconds_;
};

}  // namespace mirl
