#pragma once

#include <functional>
#include <memory>

#include "platform/media/media_time.h"
#include "platform/media/player.h"

namespace mirl {

// One exact seek of a player, with a time limit: true only when the player
// reports the seek as finished before the limit and before finish() from the
// caller (a cancellation). Main thread only.
class EncryptedMediaSeekWaiter : public std::enable_shared_from_this<EncryptedMediaSeekWaiter> {
  public:
    using Completion = std::function<void(bool finished)>;

    // `done` runs once, on the main queue.
    static std::shared_ptr<EncryptedMediaSeekWaiter> seek(platform::media::Player& player,
                                                          platform::media::MediaTime time,
                                                          double timeout, Completion done);

    // Ends the wait with `finished`; only the first call has an effect.
    void finish(bool finished);

  private:
    Completion continuation_;
};

}  // namespace mirl
