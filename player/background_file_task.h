#pragma once
// The tickets of the background work started for each file: a newer ticket
// makes older work give up at its next check.

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/lock.h"
#include "platform/dispatch/cancel_token.h"
#include "subtitles/subtitle_player_core.h"

namespace mirl {

class BackgroundFileTaskGate {
  public:
    bool isCurrent(std::int64_t ticket) const { return ticket_->get() == ticket; }
    // Issues the next ticket; every earlier one stops being current.
    std::int64_t advance() {
        return ticket_->withLock([](std::int64_t& value) { return ++value; });
    }
    // The gate as the folder matcher checks it from its own thread; it
    // shares the counter and outlives the player if it must.
    std::shared_ptr<const FileTaskTicketGate> shared() const;

  private:
    std::shared_ptr<Atomic<std::int64_t>> ticket_ = std::make_shared<Atomic<std::int64_t>>(0);
};

struct BackgroundFileTaskTracker {
    std::optional<std::int64_t> activeTicket;

    void start(std::int64_t ticket) { activeTicket = ticket; }
    bool isCurrent(std::int64_t ticket) const { return activeTicket == ticket; }

    // Clears the active ticket when it is this one.
    bool finish(std::int64_t ticket) {
        if (activeTicket != ticket) return false;
        activeTicket.reset();
        return true;
    }
};

// The handle of a running background file task.
struct BackgroundFileTask {
    platform::dispatch::CancelToken cancelToken;
    void cancel() const { cancelToken.cancel(); }
};

inline std::shared_ptr<const FileTaskTicketGate> BackgroundFileTaskGate::shared() const {
    class Shared final : public FileTaskTicketGate {
      public:
        explicit Shared(std::shared_ptr<Atomic<std::int64_t>> ticket)
            : ticket_(std::move(ticket)) {}
        bool isCurrent(std::int64_t ticket) const override { return ticket_->get() == ticket; }

      private:
        std::shared_ptr<Atomic<std::int64_t>> ticket_;
    };
    return std::make_shared<Shared>(ticket_);
}

}  // namespace mirl
