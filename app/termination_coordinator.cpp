#include "app/termination_coordinator.h"

#include "foundation/logger.h"
#include "foundation/memory_usage.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using platform::dispatch::MainQueue;

void log(const std::string& message, Level level = Level::debug) { Logger::log(message, level); }

}  // namespace

TerminationCoordinator::TerminationCoordinator(Target& target, std::chrono::milliseconds timeout)
    : target_(target), timeout_(timeout) {}

TerminationCoordinator::~TerminationCoordinator() { stopTerminationWait(); }

TerminationCoordinator::Reply TerminationCoordinator::applicationShouldTerminate() {
    log("App should terminate");
    isTerminating_ = true;
    timedOut_ = false;
    MemoryUsage::shared().logUsage("before terminating", false);
    log("Disabling all menus");
    target_.disableMenus();
    target_.disableRemoteCommands();
    log("Closing all windows");
    target_.closeAllWindows();

    bool answerNow = !firstPlayerNotShutDown();
    allPlayersHaveShutdown_ = answerNow;
    log(answerNow ? "All players have shutdown" : "Waiting for players to stop and shutdown");
    if (target_.historyTasksOutstanding() != 0) {
        log("Waiting for saving of playback history to complete");
        answerNow = false;
    }
    if (target_.privacyTasksOutstanding() != 0) {
        log("Waiting for privacy cleanup to complete");
    } else if (answerNow) {
        log("Proceeding with application termination");
        return Reply::terminateNow;
    }
    startTerminationWait();
    shutDownIdlePlayers();
    if (terminationRequirementsAreSatisfied()) {
        stopTerminationWait();
        log("Proceeding with application termination");
        return Reply::terminateNow;
    }
    replyPending_ = true;
    return Reply::terminateLater;
}

void TerminationCoordinator::startTerminationWait() {
    stopTerminationWait();
    const std::weak_ptr<TerminationCoordinator*> weak = self_;
    terminationTimer_ = platform::dispatch::Timer::oneShot(timeout_, [weak] {
        if (const auto self = weak.lock()) (*self)->terminationDidTimeOut();
    });
    // The stores post from their own threads; the handlers run on the main
    // queue.
    const auto onMain = [](std::function<void()> work) { MainQueue::post(std::move(work)); };
    const auto observe = [&](const NotificationName& name,
                             void (TerminationCoordinator::*handler)()) {
        observers_.push_back(NotificationObserverToken::observe(
            NotificationCenter::defaultCenter(), name,
            [weak, handler](const Notification&) {
                if (const auto self = weak.lock()) ((**self).*handler)();
            },
            onMain));
    };
    observe(notification_names::mirlPlayerStopped(), &TerminationCoordinator::playerDidStop);
    observe(notification_names::mirlPlayerShutdown(), &TerminationCoordinator::playerDidShutdown);
    observe(notification_names::mirlHistoryTaskFinished(),
            &TerminationCoordinator::historyTaskDidFinish);
    observe(notification_names::mirlPrivacyCleanupFinished(),
            &TerminationCoordinator::privacyCleanupDidFinish);
}

void TerminationCoordinator::stopTerminationWait() {
    terminationTimer_.cancel();
    observers_.clear();
}

std::optional<std::size_t> TerminationCoordinator::firstPlayerNotShutDown() const {
    for (std::size_t i = 0; i < target_.playerCount(); ++i) {
        if (target_.playerState(i) != PlayerState::shutDown) return i;
    }
    return std::nullopt;
}

void TerminationCoordinator::shutDownIdlePlayers() {
    for (std::size_t i = 0; i < target_.playerCount(); ++i) {
        if (target_.playerState(i) == PlayerState::idle) target_.shutDownPlayer(i);
    }
}

bool TerminationCoordinator::terminationRequirementsAreSatisfied() {
    if (firstPlayerNotShutDown()) {
        allPlayersHaveShutdown_ = false;
        return false;
    }
    if (!allPlayersHaveShutdown_) log("All players have shutdown");
    allPlayersHaveShutdown_ = true;
    if (target_.historyTasksOutstanding() != 0) return false;
    return target_.privacyTasksOutstanding() == 0;
}

void TerminationCoordinator::proceedWithTerminationIfReady() {
    if (!terminationRequirementsAreSatisfied()) return;
    log("Proceeding with application termination");
    stopTerminationWait();
    reply();
}

void TerminationCoordinator::reply() {
    if (!replyPending_) return;
    replyPending_ = false;
    if (onReply) onReply();
}

void TerminationCoordinator::playerDidStop() {
    if (timedOut_) {
        log("Player stopped after application termination timed out", Level::warning);
        return;
    }
    shutDownIdlePlayers();
}

void TerminationCoordinator::playerDidShutdown() {
    if (timedOut_) {
        log("Player shutdown after application termination timed out", Level::warning);
        return;
    }
    proceedWithTerminationIfReady();
}

void TerminationCoordinator::historyTaskDidFinish() {
    if (timedOut_) {
        log("Saving of playback history finished after application termination timed out",
            Level::warning);
        return;
    }
    if (target_.historyTasksOutstanding() != 0) return;
    log("Saving of playback history finished");
    proceedWithTerminationIfReady();
}

void TerminationCoordinator::privacyCleanupDidFinish() {
    if (timedOut_) {
        log("Privacy cleanup finished after application termination timed out", Level::warning);
        return;
    }
    if (target_.privacyTasksOutstanding() != 0) return;
    log("Privacy cleanup finished");
    proceedWithTerminationIfReady();
}

void TerminationCoordinator::terminationDidTimeOut() {
    if (timedOut_) return;
    timedOut_ = true;
    // The observers stay: what finishes later is still logged.
    terminationTimer_.cancel();
    if (!firstPlayerNotShutDown()) {
        allPlayersHaveShutdown_ = true;
    } else {
        allPlayersHaveShutdown_ = false;
        log("Timed out waiting for players to stop and shutdown", Level::warning);
        for (std::size_t i = 0; i < target_.playerCount(); ++i) {
            const PlayerState state = target_.playerState(i);
            if (state == PlayerState::stopping) {
                log("Player " + target_.playerLabel(i) + " failed to stop", Level::warning);
            } else if (state == PlayerState::shuttingDown) {
                log("Player " + target_.playerLabel(i) + " failed to shutdown", Level::warning);
            }
        }
        log("Not waiting for players to shutdown; proceeding with application termination",
            Level::warning);
    }
    if (const int count = target_.historyTasksOutstanding(); count != 0) {
        log("Timed out waiting for " + std::to_string(count) + " playback history task(s)",
            Level::warning);
    }
    if (const int count = target_.privacyTasksOutstanding(); count != 0) {
        log("Timed out waiting for " + std::to_string(count) + " privacy cleanup task(s)",
            Level::warning);
    }
    log("Proceeding with application termination due to time out", Level::warning);
    reply();
}

}  // namespace mirl
