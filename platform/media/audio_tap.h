#pragma once
// The producer half of the tap on a player's audio: while installed on an
// item, the audio thread mixes every block it plays down to mono and pushes
// it here without locking, allocating or logging. The consumer (one thread)
// drains it. When the consumer falls behind, the oldest unread samples are
// lost (counted), never the audio thread blocked.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirl::platform::media {

class AudioTap {
  public:
    // Capacity in mono samples (rounded up to a power of two).
    explicit AudioTap(size_t capacitySamples = 1 << 18);

    // Audio thread. Interleaved float frames at sampleRate.
    void pushInterleaved(const float* samples, size_t frames, int channels, int sampleRate);

    // Consumer thread: moves up to max samples out; returns the count.
    size_t pull(float* out, size_t max);
    // Rate of the samples now being pushed (0 before the first block).
    int sampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
    // Audio blocks pushed so far.
    uint64_t blockCount() const { return blocks_.load(std::memory_order_relaxed); }
    uint64_t droppedSamples() const { return dropped_.load(std::memory_order_relaxed); }
    size_t available() const;

  private:
    std::vector<float> ring_;
    size_t mask_;
    std::atomic<uint64_t> writeIndex_{0};
    std::atomic<uint64_t> readIndex_{0};
    std::atomic<int> sampleRate_{0};
    std::atomic<uint64_t> blocks_{0};
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace mirl::platform::media
