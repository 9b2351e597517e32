#pragma once

// Tells when the system is about to sleep: logind announces it with the
// PrepareForSleep(true) signal on the system bus, just before it suspends
// or hibernates. The watcher listens from a thread of its own, over a
// private connection (losing the bus never ends the process), and calls
// `aboutToSleep` on that thread. Without a reachable bus it watches
// nothing; `failure()` says why.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirl::platform::system {

class SleepWatcher {
  public:
    // `systemAddress`: a D-Bus address; absent means the usual system bus.
    explicit SleepWatcher(std::function<void()> aboutToSleep,
                          std::optional<std::string> systemAddress = std::nullopt);
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    // Subscribed to logind's signal (the subscription is in effect on the
    // bus once the constructor returns).
    bool isWatching() const;
    // Why nothing is watched; empty while watching.
    const std::string& failure() const;

    class Listener;  // defined in the implementation

  private:
    std::unique_ptr<Listener> listener_;
};

}  // namespace mirl::platform::system
