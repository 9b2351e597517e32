/*
 * Hands mono samples from one writer to one reader through a ring, without locks. Both indices
 * only grow and are masked on access, so their difference is the count of unread samples, even
 * when it exceeds the ring. The writer does not look at the read index; pull() detects an overrun
 * by comparing the two before and after its copy.
 */
#include "platform/media/audio_tap.h"

#include <algorithm>

namespace mirl::platform::media {

namespace {
size_t roundUpPowerOfTwo(size_t n) {
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}
}  // namespace

AudioTap::AudioTap(size_t capacitySamples)
    : ring_(roundUpPowerOfTwo(std::max<size_t>(capacitySamples, 1024))) {
    // Works as a modulo only because the size is a power of two: a request for 1500 samples gives
    // 2048 slots and a mask of 2047.
    mask_ = ring_.size() - 1;
}

void AudioTap::pushInterleaved(const float* samples, size_t frames, int channels, int sampleRate) {
    if (channels <= 0 || frames == 0) return;
    sampleRate_.store(sampleRate, std::memory_order_release);
    uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    const float scale = 1.0f / static_cast<float>(channels);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        ring_[write & mask_] = sum * scale;
        ++write;
    }
    // Published after the whole block, with release, so a reader that acquires this index also
    // sees the samples below it.
    writeIndex_.store(write, std::memory_order_release);
    blocks_.fetch_add(1, std::memory_order_relaxed);
}

size_t AudioTap::available() const {
    const uint64_t write = writeIndex_.load(std::memory_order_acquire);
    const uint64_t read = readIndex_.load(std::memory_order_relaxed);
    return static_cast<size_t>(std::min<uint64_t>(write - read, ring_.size()));
}

size_t AudioTap::pull(float* out, size_t max) {
    const uint64_t write = writeIndex_.load(std::memory_order_acquire);
    uint64_t read = readIndex_.load(std::memory_order_relaxed);
    if (write - read > ring_.size()) {
        // Overrun: skip to the oldest sample still in the ring.
        dropped_.fetch_add(write - read - ring_.size(), std::memory_order_relaxed);
        read = write - ring_.size();
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(write - read, max));
    for (size_t i = 0; i < n; ++i) out[i] = ring_[(read + i) & mask_];
    // A writer that lapped us during the copy makes the copied block suspect;
    // drop it rather than hand out torn audio.
    const uint64_t after = writeIndex_.load(std::memory_order_acquire);
    if (after - read > ring_.size()) {
        // Resumes half a ring behind the writer to leave room before the next lap: with 1024 slots
        // and after at 5000, reading goes on from 4488.
        readIndex_.store(after - ring_.size() / 2, std::memory_order_relaxed);
        dropped_.fetch_add(n, std::memory_order_relaxed);
        return 0;
    }
    readIndex_.store(read + n, std::memory_order_release);
    return n;
}

}  // namespace mirl::platform::media
