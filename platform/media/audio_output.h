#pragma once
// Internal: the device end of a player's audio. Float interleaved samples,
// written by the audio thread; writes block in real time, which is what
// paces the audio clock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mirl::platform::media {

enum class AudioOutputMode {
    // The desktop's sound server, or the null output when none answers.
    automatic,
    // Consume samples in real time without playing them.
    null,
};

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual bool open(int sampleRate, int channels) = 0;
    // Accepts frames as the device makes room; returns early (with the
    // count accepted) once abort becomes true.
    virtual size_t write(const float* samples, size_t frames, const std::atomic<bool>& abort) = 0;
    // Frames accepted and not yet played.
    virtual int64_t queuedFrames() = 0;
    virtual void setPaused(bool paused) = 0;
    // Drops everything not yet played.
    virtual void flush() = 0;
    virtual std::string name() const = 0;

    // PulseAudio for automatic (unless MIRL_AUDIO_OUTPUT=null), else null.
    // The named device of the sound server, or its default one when the
    // name is empty or the device is gone.
    static std::unique_ptr<AudioOutput> create(AudioOutputMode mode, int sampleRate, int channels,
                                               const std::string& device = {});
};

std::unique_ptr<AudioOutput> makeNullAudioOutput();
// Null when the sound server cannot be reached.
std::unique_ptr<AudioOutput> makePulseAudioOutput(const std::string& device = {});

}  // namespace mirl::platform::media
