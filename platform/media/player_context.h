#pragma once
// Internal: the state of a Player shared with the pipeline of its current
// item (settings, sinks, time observers, statistics).
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/audio_output.h"
#include "platform/media/handler_registry.h"
#include "platform/media/player.h"

namespace mirl::platform::media {

class PlaybackPipeline;

struct Player::Context {
    PlayerAudio audio = PlayerAudio::automatic;

    mutable std::mutex mutex;
    std::shared_ptr<PlayerItem> item;
    std::unique_ptr<PlaybackPipeline> pipeline;
    // The rate asked for while playing; 0 while paused.
    float rate = 0;
    float lastRate = 1;
    bool waitsToMinimizeStalling = true;
    std::atomic<float> volume{1};
    std::atomic<bool> muted{false};
    // Seconds the sound is heard after the picture it belongs to.
    std::atomic<double> audioDelay{0};
    // Seconds the media's text cues show after their own times.
    std::atomic<double> subtitleDelay{0};
    // Width over height of the pictures; 0 for the video's own.
    std::atomic<double> videoAspectOverride{0};

    std::mutex sinksMutex;
    std::vector<std::shared_ptr<VideoSink>> sinks;

    struct Periodic {
        double interval;
        std::function<void(MediaTime)> handler;
        double lastFired = -1;
    };
    struct Boundary {
        std::vector<double> times;
        std::function<void()> handler;
    };
    std::mutex observersMutex;
    std::recursive_mutex callMutex;
    int nextObserverId = 0;
    std::map<int, Periodic> periodic;
    std::map<int, Boundary> boundaries;
    HandlerRegistry<> timeControlHandlers;
    std::atomic<int> timeControl{0};

    std::atomic<int64_t> framesPresented{0};
    std::atomic<int64_t> framesDropped{0};
    std::mutex outputNameMutex;
    std::string outputName;
    // Guarded by outputNameMutex; the generation tells the audio thread to
    // reopen its output.
    std::string outputDevice;
    std::atomic<uint64_t> outputDeviceGeneration{0};

    AudioOutputMode outputMode() const {
        return audio == PlayerAudio::null ? AudioOutputMode::null : AudioOutputMode::automatic;
    }
    // Playback moved from `from` to `to`; continuous is false for jumps.
    void tick(double from, double to, bool continuous);
    void setTimeControl(TimeControlStatus status);
    std::vector<std::shared_ptr<VideoSink>> sinksSnapshot() {
        std::lock_guard lock(sinksMutex);
        return sinks;
    }
};

}  // namespace mirl::platform::media
