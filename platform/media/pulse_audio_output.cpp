/*
 * Plays float samples on a PulseAudio server and decides which output a player gets.
 * AudioOutput::create() tries the wanted device, then the server's default, and ends with the null
 * output. An output connects in open(), which must succeed before write(), queuedFrames() or
 * flush() is called, as those use the stream unchecked.
 */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/media/audio_output.h"

namespace mirl::platform::media {

namespace {

// Writes through the simple API in slices of 10 ms so that a pause, seek or
// teardown is noticed quickly; the server keeps about 80 ms queued.
class PulseAudioOutput final : public AudioOutput {
  public:
    explicit PulseAudioOutput(std::string device) : device_(std::move(device)) {}
    ~PulseAudioOutput() override {
        if (stream_) pa_simple_free(stream_);
    }

    // May be called again: the earlier stream is freed first, and stream_ stays null if the new
    // format or connection is refused.
    bool open(int sampleRate, int channels) override {
        if (stream_) pa_simple_free(stream_);
        stream_ = nullptr;
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_FLOAT32LE;
        sampleFormat.rate = static_cast<uint32_t>(sampleRate);
        sampleFormat.channels = static_cast<uint8_t>(channels);
        if (!pa_sample_spec_valid(&sampleFormat)) return false;
        pa_buffer_attr attr{};
        const uint32_t frameBytes = static_cast<uint32_t>(channels) * sizeof(float);
        attr.maxlength = static_cast<uint32_t>(-1);
        // The target queue is in bytes: 48000 Hz in stereo gives 48000 * 8 * 8 / 100 = 30720,
        // which is 3840 frames or 80 ms. The fields set to -1 are left to the server.
        attr.tlength = static_cast<uint32_t>(sampleRate) * frameBytes * 8 / 100;
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "MirlPlay", PA_STREAM_PLAYBACK,
                                device_.empty() ? nullptr : device_.c_str(), "Playback",
                                &sampleFormat, nullptr, &attr, &error);
        rate_ = sampleRate;
        channels_ = channels;
        return stream_ != nullptr;
    }

    size_t write(const float* samples, size_t frames, const std::atomic<bool>& abort) override {
        const size_t slice = static_cast<size_t>(rate_ / 100);
        size_t done = 0;
        // The abort flag is read between slices: at 48000 Hz, 1000 frames go out as 480, 480 and
        // 40. The result counts whole slices handed over, so a caller can tell how far an aborted
        // or failed write came.
        while (done < frames && !abort.load()) {
            const size_t n = std::min(slice, frames - done);
            int error = 0;
            if (pa_simple_write(stream_, samples + done * static_cast<size_t>(channels_),
                                n * static_cast<size_t>(channels_) * sizeof(float), &error) < 0)
                return done;
            done += n;
        }
        return done;
    }

    int64_t queuedFrames() override {
        int error = 0;
        const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
        // Multiplying before dividing keeps the fraction of a second: 80000 microseconds at 48000
        // Hz are 3840 frames.
        return static_cast<int64_t>(latency * static_cast<uint64_t>(rate_) / 1000000);
    }

    // Nothing is held back here, so what the server has queued plays on unless flush() drops it.
    void setPaused(bool) override {}

    void flush() override {
        int error = 0;
        pa_simple_flush(stream_, &error);
    }

    std::string name() const override { return "pulse"; }

  private:
    std::string device_;
    pa_simple* stream_ = nullptr;
    int rate_ = 48000;
    int channels_ = 2;
};

}  // namespace

std::unique_ptr<AudioOutput> makePulseAudioOutput(const std::string& device) {
    return std::make_unique<PulseAudioOutput>(device);
}

std::unique_ptr<AudioOutput> AudioOutput::create(AudioOutputMode mode, int sampleRate, int channels,
                                                 const std::string& device) {
    const char* forced = std::getenv("MIRL_AUDIO_OUTPUT");
    // The environment variable counts only in automatic mode; any other mode goes straight to the
    // null output.
    if (mode == AudioOutputMode::automatic && !(forced && std::strcmp(forced, "null") == 0)) {
        // A device unplugged since it was chosen leaves the sound on the
        // default one rather than silent.
        for (const std::string& name : {device, std::string()}) {
            auto pulse = makePulseAudioOutput(name);
            if (pulse->open(sampleRate, channels)) return pulse;
            // An empty name already stood for the default device, so a second try would repeat the
            // same attempt.
            if (name.empty()) break;
        }
    }
    auto null = makeNullAudioOutput();
    null->open(sampleRate, channels);
    return null;
}

}  // namespace mirl::platform::media
