#pragma once
// A Player that plays nothing: it records what its user asks and lets the
// test decide when seeks complete and where time is, firing the same
// periodic and boundary observers a real player would. Pair it with
// player_item_driver.h to move its items through their states.
#include <vector>

#include "platform/media/player.h"

namespace mirl::platform::media::testing {

class FakePlayer : public Player {
  public:
    struct SeekCall {
        double target;
        double toleranceBefore;
        double toleranceAfter;
        std::function<void(bool)> completion;
    };

    FakePlayer() : Player(PlayerAudio::null) {}

    void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
    std::shared_ptr<PlayerItem> currentItem() const override { return current_; }
    void play() override;
    void pause() override;
    void playImmediately(float rate) override;
    float rate() const override { return rate_; }
    void setRate(float rate) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override { volume_ = volume; }
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    bool automaticallyWaitsToMinimizeStalling() const override { return waits_; }
    void setAutomaticallyWaitsToMinimizeStalling(bool waits) override { waits_ = waits; }
    TimeControlStatus timeControlStatus() const override { return status_; }
    // A newer seek finishes a still pending one with false, as the real one.
    void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
              std::function<void(bool)> completion) override;
    MediaTime currentTime() const override { return MediaTime::fromSeconds(time_, 600); }

    // Test side.
    const std::vector<std::shared_ptr<PlayerItem>>& replacedItems() const { return items_; }
    // Every rate the player was started or stopped at, in order (0 = paused).
    const std::vector<float>& rateHistory() const { return rates_; }
    const std::vector<SeekCall>& seeks() const { return seeks_; }
    bool hasPendingSeek() const { return static_cast<bool>(pending_); }
    // Lands the pending seek (time moves to its target when finished).
    void completePendingSeek(bool finished = true);
    // Moves time; continuous playback fires periodic and boundary observers,
    // a jump fires only the periodic ones.
    void setCurrentTime(double seconds, bool continuous = true);
    void setTimeControlStatus(TimeControlStatus status);

  private:
    std::shared_ptr<PlayerItem> current_;
    std::vector<std::shared_ptr<PlayerItem>> items_;
    std::vector<float> rates_;
    std::vector<SeekCall> seeks_;
    std::function<void(bool)> pending_;
    double pendingTarget_ = 0;
    float rate_ = 0;
    float lastRate_ = 1;
    float volume_ = 1;
    bool muted_ = false;
    bool waits_ = true;
    TimeControlStatus status_ = TimeControlStatus::paused;
    double time_ = 0;
};

}  // namespace mirl::platform::media::testing
