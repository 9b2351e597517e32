#pragma once
// Plays one item at a time: audio through the sound server (or a null sink
// that consumes samples in real time when none is reachable) and pictures
// to any number of video sinks, both paced by the audio clock. Call from one
// thread (the main thread); observers are called from the layer's threads.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/media_time.h"
#include "platform/media/observation.h"
#include "platform/media/player_item.h"
#include "platform/media/video_sink.h"

namespace mirl::platform::media {

enum class PlayerAudio { automatic, null };

enum class TimeControlStatus { paused = 0, waitingToPlayAtSpecifiedRate = 1, playing = 2 };

struct PlaybackStatistics {
    int64_t framesPresented = 0;
    int64_t framesDropped = 0;
    std::string audioOutput;  // "pulse", "null", or empty before audio starts
};

class Player {
  public:
    explicit Player(PlayerAudio audio = PlayerAudio::automatic);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The old item plays on until this call; null stops playback.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    std::shared_ptr<PlayerItem> currentItem() const;

    // Play at the last non-zero rate (1 at first).
    void play();
    void pause();
    void playImmediately(float rate);
    // 0 when paused. Setting a positive rate plays at it; pitch is kept.
    float rate() const;
    void setRate(float rate);
    float volume() const;
    void setVolume(float volume);
    bool isMuted() const;
    void setMuted(bool muted);
    // While true, a start waits until the item is likely to keep up.
    bool automaticallyWaitsToMinimizeStalling() const;
    void setAutomaticallyWaitsToMinimizeStalling(bool waits);
    TimeControlStatus timeControlStatus() const;

    // Lands within [time − before, time + after]; zero tolerances land on
    // the frame due at time. The completion runs once, from a layer thread:
    // true when the seek landed, false when a newer seek or a new item
    // interrupted it.
    void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
              std::function<void(bool finished)> completion = {});
    MediaTime currentTime() const;

    // Called every interval of playback time while playing, and when the
    // time jumps (seek, start, pause).
    ObservationToken addPeriodicTimeObserver(MediaTime interval,
                                             std::function<void(MediaTime)> handler);
    // Called when playback moves across one of the times; not when a seek
    // jumps over it.
    ObservationToken addBoundaryTimeObserver(std::vector<MediaTime> times,
                                             std::function<void()> handler);
    ObservationToken observeTimeControlStatus(std::function<void()> handler);

    void addVideoSink(std::shared_ptr<VideoSink> sink);
    void removeVideoSink(const std::shared_ptr<VideoSink>& sink);

    PlaybackStatistics statistics() const;

    struct Context;

  private:
    void restartPipeline();
    std::shared_ptr<Context> context_;
};

}  // namespace mirl::platform::media
