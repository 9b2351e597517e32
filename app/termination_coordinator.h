#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/timer.h"
#include "player/player_state.h"

namespace mirl {

class NotificationObserverToken;

// The quit sequence: menus and remote commands off, every window closed,
// then the answer at once when every player ever created has shut down
// and neither history writes nor privacy clears are outstanding, otherwise
// once the notifications say they are, or after the time limit, logging
// what did not finish. Exactly one answer per quit request. Main thread.
class TerminationCoordinator {
  public:
    // What the sequence reads and drives; the application gives the real
    // players and stores, tests a fake.
    class Target {
      public:
        virtual ~Target() = default;
        virtual std::size_t playerCount() const = 0;
        virtual PlayerState playerState(std::size_t index) const = 0;
        // "unlabeled" when the player has none.
        virtual std::string playerLabel(std::size_t index) const = 0;
        virtual void shutDownPlayer(std::size_t index) = 0;
        virtual int historyTasksOutstanding() const = 0;
        virtual int privacyTasksOutstanding() const = 0;
        virtual void disableMenus() = 0;
        virtual void disableRemoteCommands() = 0;
        // Player windows stop their players as they close.
        virtual void closeAllWindows() = 0;
    };

    enum class Reply { terminateNow, terminateLater };

    static constexpr std::chrono::milliseconds defaultTimeout{10'000};

    explicit TerminationCoordinator(Target& target,
                                    std::chrono::milliseconds timeout = defaultTimeout);
    ~TerminationCoordinator();
    TerminationCoordinator(const TerminationCoordinator&) = delete;
    TerminationCoordinator& operator=(const TerminationCoordinator&) = delete;

    // The deferred answer; called at most once per request that answered
    // terminateLater.
    std::function<void()> onReply;

    Reply applicationShouldTerminate();
    bool isTerminating() const { return isTerminating_; }
    bool timedOut() const { return timedOut_; }
    bool isWaiting() const { return !observers_.empty(); }

    // The handlers of the four notifications and of the time limit.
    void playerDidStop();
    void playerDidShutdown();
    void historyTaskDidFinish();
    void privacyCleanupDidFinish();
    void terminationDidTimeOut();

  private:
    void startTerminationWait();
    void stopTerminationWait();
    bool terminationRequirementsAreSatisfied();
    void proceedWithTerminationIfReady();
    void shutDownIdlePlayers();
    std::optional<std::size_t> firstPlayerNotShutDown() const;
    void reply();

    Target& target_;
    const std::chrono::milliseconds timeout_;
    bool isTerminating_ = false;
    bool timedOut_ = false;
    bool allPlayersHaveShutdown_ = false;
    bool replyPending_ = false;
    platform::dispatch::Timer terminationTimer_;
    std::vector<std::unique_ptr<NotificationObserverToken>> observers_;
    std::shared_ptr<TerminationCoordinator*> self_ =
        std::make_shared<TerminationCoordinator*>(this);
};

}  // namespace mirl
