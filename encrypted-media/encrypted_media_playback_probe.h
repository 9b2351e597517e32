#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/asset.h"
#include "platform/media/player.h"

namespace mirl {

class EncryptedMediaItemStatusWaiter;
class EncryptedMediaSeekWaiter;

// Proves that a file just produced plays before anything is deleted: a
// hidden, muted player must bring it to ready within the time limit, the
// duration must load, and (for more than half a second of media) an exact
// seek near the probe time must finish within the limit too. A duration
// that cannot be loaded fails the probe as not ready. Main thread
// only.
class EncryptedMediaPlaybackProbe
    : public std::enable_shared_from_this<EncryptedMediaPlaybackProbe> {
  public:
    enum class Outcome { passed, notReady, seekFailed, cancelled };
    struct Result {
        Outcome outcome = Outcome::passed;
        // The item's own error text when it failed to become ready.
        std::optional<std::string> itemError;
    };
    using Completion = std::function<void(Result)>;

    // `done` runs once on the main queue, after the hidden player was let go.
    static std::shared_ptr<EncryptedMediaPlaybackProbe> start(
        std::shared_ptr<platform::media::Asset> asset, double probeTime, double timeout,
        Completion done);

    // Ends the probe as cancelled unless it has ended already.
    void cancel();

    // Where the seek goes for a duration of `duration` seconds; none when
    // no seek is made (half a second of media or less, or unknown length).
    static std::optional<double> seekTarget(double duration, double probeTime);

  private:
    void ready(platform::media::PlayerItemStatus status);
    void durationLoaded(std::optional<double> duration);
    void end(Result result);

    std::shared_ptr<platform::media::Asset> asset_;
    std::unique_ptr<platform::media::Player> player_;
    std::shared_ptr<platform::media::PlayerItem> item_;
    std::shared_ptr<EncryptedMediaItemStatusWaiter> statusWaiter_;
    std::shared_ptr<EncryptedMediaSeekWaiter> seekWaiter_;
    double probeTime_ = 0;
    double timeout_ = 0;
    bool cancelled_ = false;
    Completion done_;
};

}  // namespace mirl
