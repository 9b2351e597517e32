#pragma once

#include <atomic>
#include <cstdint>

namespace mirl::platform::dispatch {

// A counter an owner bumps whenever earlier asynchronous work becomes stale
// (a new file was opened, a search restarted, the owner was reset). Work takes
// a ticket when it starts; its continuation acts only if the ticket is still
// current. Safe to read from any thread.
class Generation {
  public:
    using Ticket = std::uint64_t;

    // Starts a new generation and returns its ticket; every older ticket
    // stops being current.
    Ticket next() { return value_.fetch_add(1) + 1; }
    Ticket current() const { return value_.load(); }
    bool isCurrent(Ticket ticket) const { return ticket == value_.load(); }
    // Makes every outstanding ticket stale without starting new work.
    void invalidate() { value_.fetch_add(1); }

  private:
    std::atomic<Ticket> value_{0};
};

}  // namespace mirl::platform::dispatch
