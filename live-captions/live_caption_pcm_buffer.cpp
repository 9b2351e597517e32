/*
 * Keeps the newest mono samples in a circular vector and hands back copies or level figures of its
 * latest stretch. configure sizes and zeroes the ring for a rate; append writes at writeIndex and
 * moves it on. Readers step back from writeIndex by a window no longer than storedSampleCount, so
 * slots not yet written never count as audio. The lock lasts for one call, so two calls in a row
 * may see different audio.
 */
#include "live-captions/live_caption_pcm_buffer.h"

#include <algorithm>
#include <cmath>

namespace mirl {

LiveCaptionPCMBuffer::LiveCaptionPCMBuffer(double maxSeconds)
    : maxSeconds_(std::max(maxSeconds, 0.1)) {}

// At least one slot, whatever the rate, so the modulo by the ring size never divides by zero.
// 48000 Hz for 2.5 s gives 120000 slots.
std::int64_t LiveCaptionPCMBuffer::capacityFor(double rate) const {
    return std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(rate * maxSeconds_)), 1);
}

void LiveCaptionPCMBuffer::configure(double sampleRate) {
    std::lock_guard lock(mutex_);
    // A rate that only wobbles keeps the audio (and the ring's size).
    if (std::fabs(state_.sampleRate - sampleRate) <= 1 && !state_.ring.empty()) {
        // Later durations use the newest rate, though the ring keeps the size computed for the
        // earlier one.
        state_.sampleRate = sampleRate;
        return;
    }
    // Old samples were taken at another rate and would play at the wrong speed, so they go.
    // processCalls is left alone and keeps counting across rates.
    state_.ring.assign(static_cast<std::size_t>(capacityFor(sampleRate)), 0.0f);
    state_.writeIndex = 0;
    state_.storedSampleCount = 0;
    state_.sampleRate = sampleRate;
}

void LiveCaptionPCMBuffer::append(const std::vector<float>& mono, bool countsAsProcessCall) {
    // An empty block leaves before the counter, so it is not a process call either.
    if (mono.empty()) return;
    std::lock_guard lock(mutex_);
    // Audio may arrive before configure; the ring is then sized for the default rate in State.
    if (state_.ring.empty()) {
        state_.ring.assign(static_cast<std::size_t>(capacityFor(state_.sampleRate)), 0.0f);
    }
    const auto capacity = static_cast<std::int64_t>(state_.ring.size());
    const auto count = static_cast<std::int64_t>(mono.size());
    // With 5 slots and writeIndex 3, three samples land in slots 3, 4 and 0, and writeIndex
    // becomes 1.
    if (count < capacity) {
        for (const float sample : mono) {
            state_.ring[static_cast<std::size_t>(state_.writeIndex)] = sample;
            state_.writeIndex = (state_.writeIndex + 1) % capacity;
        }
        state_.storedSampleCount = std::min(state_.storedSampleCount + count, capacity);
    } else {
        // A block that fills the ring replaces everything: of 7 samples for 5 slots the last 5
        // stay. The oldest sits in slot 0, which is where the next write must go.
        std::copy(mono.end() - capacity, mono.end(), state_.ring.begin());
        state_.writeIndex = 0;
        state_.storedSampleCount = capacity;
    }
    if (countsAsProcessCall) ++state_.processCalls;
}

void LiveCaptionPCMBuffer::addProcessCalls(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    state_.processCalls += count;
}

double LiveCaptionPCMBuffer::bufferedSeconds() const {
    std::lock_guard lock(mutex_);
    if (state_.sampleRate <= 0) return 0;
    return static_cast<double>(state_.storedSampleCount) / state_.sampleRate;
}

std::uint64_t LiveCaptionPCMBuffer::processCallCount() const {
    std::lock_guard lock(mutex_);
    return state_.processCalls;
}

// The caller holds the mutex and passes a count from 1 to the stored number of samples. With 5
// slots, writeIndex 1 and count 3, start is (1 - 3 + 5) % 5 = 3, so slots 3 and 4 are copied
// first, then slot 0. Adding the capacity keeps the left side of the modulo from going negative.
std::vector<float> LiveCaptionPCMBuffer::recentSamplesLocked(std::int64_t count,
                                                             const State& state) {
    const auto capacity = static_cast<std::int64_t>(state.ring.size());
    const auto start = (state.writeIndex - count + capacity) % capacity;
    const auto begin = state.ring.begin();
    if (start + count <= capacity) return {begin + start, begin + start + count};
    std::vector<float> samples(begin + start, state.ring.end());
    samples.insert(samples.end(), begin, begin + (start + count - capacity));
    return samples;
}

std::optional<LiveCaptionPCMBuffer::PCM> LiveCaptionPCMBuffer::recentPCM(double duration) const {
    std::lock_guard lock(mutex_);
    const double rate = state_.sampleRate;
    if (rate <= 0) return std::nullopt;
    const auto want = static_cast<std::int64_t>(std::floor(duration * rate));
    if (want <= 0) return std::nullopt;
    const auto minimum = static_cast<std::int64_t>(std::floor(rate * 0.15));
    // At 48000 Hz the minimum is 7200 samples. The separate zero test matters for rates so low
    // that the minimum rounds down to 0.
    if (state_.storedSampleCount < minimum || state_.storedSampleCount == 0) return std::nullopt;
    return PCM{recentSamplesLocked(std::min(state_.storedSampleCount, want), state_), rate};
}

std::optional<LiveCaptionPCMBuffer::Levels> LiveCaptionPCMBuffer::audioLevels(
    double duration) const {
    std::lock_guard lock(mutex_);
    const double rate = state_.sampleRate;
    if (rate <= 0 || state_.storedSampleCount == 0) return std::nullopt;
    const auto want = static_cast<std::int64_t>(std::floor(duration * rate));
    // Unlike recentPCM, this has no minimum length: a zero or tiny duration still measures the
    // newest sample.
    const auto window = want <= 1 ? 1 : std::min(state_.storedSampleCount, want);
    const auto capacity = static_cast<std::int64_t>(state_.ring.size());
    auto index = (state_.writeIndex + capacity - window) % capacity;
    float peak = 0;
    float sum = 0;
    for (std::int64_t i = 0; i < window; ++i) {
        const float x = state_.ring[static_cast<std::size_t>(index)];
        peak = std::max(peak, std::fabs(x));
        sum += x * x;
        index = (index + 1) % capacity;
    }
    // The seconds are those really measured, which is less than asked for while the ring holds
    // less.
    return Levels{peak, std::sqrt(sum / static_cast<float>(window)),
                  static_cast<double>(window) / rate};
}

std::size_t LiveCaptionPCMBuffer::capacity() const {
    std::lock_guard lock(mutex_);
    return state_.ring.size();
}

std::int64_t LiveCaptionPCMBuffer::writeIndex() const {
    std::lock_guard lock(mutex_);
    return state_.writeIndex;
}

}  // namespace mirl
