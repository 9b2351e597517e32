#pragma once

#include <functional>
#include <memory>

#include "platform/media/observation.h"
#include "platform/media/player_item.h"

namespace mirl {

// One wait for a player item to become ready or fail, with a time limit.
// Whichever comes first of readiness, the time limit and finish() from the
// caller (a cancellation) decides; the others find the wait over. Main
// thread only; the media layer's deliveries only schedule main-thread work
// that holds the waiter weakly.
class EncryptedMediaItemStatusWaiter
    : public std::enable_shared_from_this<EncryptedMediaItemStatusWaiter> {
  public:
    using Status = platform::media::PlayerItemStatus;
    using Completion = std::function<void(Status)>;

    // `done` runs once, on the main queue: readyToPlay or failed, or unknown
    // when `timeout` seconds passed or the wait was finished early.
    static std::shared_ptr<EncryptedMediaItemStatusWaiter> wait(
        std::shared_ptr<platform::media::PlayerItem> item, double timeout, Completion done);

    // Ends the wait with `status`; only the first call has an effect.
    void finish(Status status);

  private:
    platform::media::ObservationToken observation_;
    Completion continuation_;
};

}  // namespace mirl
