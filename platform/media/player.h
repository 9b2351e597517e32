#pragma once
// Plays one item at a time (the methods are virtual so that tests of its
// users can put platform/media/testing/fake_player.h in its place): audio through the sound server
// (or a null sink that consumes samples in real time when none is reachable) and pictures to any
// number of video sinks, both paced by the audio clock. Call from one thread (the main thread);
// observers are called from the layer's threads.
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
    // Frames that fell due while a later one was due too, so they were never
    // handed to the sinks.
    int64_t framesDropped = 0;
    // Of the pictures handed over, the most that one sink replaced before it
    // showed them (a view that paints slower than the video plays).
    int64_t framesNotShown = 0;
    std::string audioOutput;  // "pulse", "null", or empty before audio starts
};

class Player {
  public:
    explicit Player(PlayerAudio audio = PlayerAudio::automatic);
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The old item plays on until this call; null stops playback.
    virtual void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    virtual std::shared_ptr<PlayerItem> currentItem() const;

    // Play at the last non-zero rate (1 at first).
    virtual void play();
    virtual void pause();
    virtual void playImmediately(float rate);
    // 0 when paused. Setting a positive rate plays at it; pitch is kept.
    virtual float rate() const;
    virtual void setRate(float rate);
    virtual float volume() const;
    virtual void setVolume(float volume);
    virtual bool isMuted() const;
    virtual void setMuted(bool muted);
    // Seconds the sound is heard after its picture (negative: before it);
    // the pictures are shown that far ahead of the sound, or behind it.
    virtual double audioDelay() const;
    virtual void setAudioDelay(double seconds);
    // Seconds the media's own text cues show after their times (negative:
    // before them); the cues an item hands out carry the shifted times.
    virtual double subtitleDelay() const;
    virtual void setSubtitleDelay(double seconds);
    // The sound server's device the audio plays on (a name from
    // audioOutputDevices()), switched at once; empty for the server's
    // default. The null output ignores it.
    virtual std::string audioOutputDevice() const;
    virtual void setAudioOutputDevice(const std::string& device);
    // While true, a start waits until the item is likely to keep up.
    virtual bool automaticallyWaitsToMinimizeStalling() const;
    virtual void setAutomaticallyWaitsToMinimizeStalling(bool waits);
    virtual TimeControlStatus timeControlStatus() const;

    // Lands within [time − before, time + after]; zero tolerances land on
    // the frame due at time. The completion runs once, from a layer thread:
    // true when the seek landed, false when a newer seek or a new item
    // interrupted it.
    virtual void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                      std::function<void(bool finished)> completion = {});
    virtual MediaTime currentTime() const;

    // Called every interval of playback time while playing, and when the
    // time jumps (seek, start, pause).
    virtual ObservationToken addPeriodicTimeObserver(MediaTime interval,
                                                     std::function<void(MediaTime)> handler);
    // Called when playback moves across one of the times; not when a seek
    // jumps over it.
    virtual ObservationToken addBoundaryTimeObserver(std::vector<MediaTime> times,
                                                     std::function<void()> handler);
    virtual ObservationToken observeTimeControlStatus(std::function<void()> handler);

    virtual void addVideoSink(std::shared_ptr<VideoSink> sink);
    virtual void removeVideoSink(const std::shared_ptr<VideoSink>& sink);
    // Width over height the pictures are shown at in place of the video's
    // own; 0 (also for anything not a positive finite ratio) for the
    // video's own. Pictures made from then on have that shape, and every
    // sink is told to show its current one again.
    virtual double videoAspectOverride() const;
    virtual void setVideoAspectOverride(double aspect);

    virtual PlaybackStatistics statistics() const;

    struct Context;

  protected:
    // For test doubles that drive time themselves.
    Context& context() { return *context_; }

  private:
    void restartPipeline();
    std::shared_ptr<Context> context_;
};

}  // namespace mirl::platform::media
