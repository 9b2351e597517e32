#pragma once
// The tickets of the background work started for each file: a newer ticket
// makes older work give up at its next check.

#include <cstdint>
#include <optional>

#include "foundation/lock.h"

namespace mirl {

class BackgroundFileTaskGate {
  public:
    bool isCurrent(std::int64_t ticket) const { return ticket_.get() == ticket; }
    // Issues the next ticket; every earlier one stops being current.
    std::int64_t advance() {
        return ticket_.withLock([](std::int64_t& value) { return ++value; });
    }

  private:
    Atomic<std::int64_t> ticket_{0};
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

}  // namespace mirl
