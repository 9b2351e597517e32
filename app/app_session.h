#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_player_shell.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"

class QSocketNotifier;

namespace mirl {

class NotificationObserverToken;

// The application around its players from launch to quit: it installs the
// players' shell and key bindings, opens what the command line names, holds
// the privacy gate, and quits by shutting every player down and waiting for
// them (and the history store) to finish. Main thread only.
class AppSession {
  public:
    struct Options {
        // Leave once nothing plays any more: every player is idle or at the
        // end of its file. For running without a screen. Otherwise the
        // application leaves when its last window closes, or when nothing
        // plays and no window is left after the command line's opens.
        bool quitWhenPlaybackEnds = false;
        // Alerts are printed, not shown.
        bool alertsToStandardError = false;
    };

    explicit AppSession(Options options);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Ends the event loop with the exit status; set before start().
    std::function<void(int status)> onQuit;

    // Installs the shell and the key bindings; SIGINT and SIGTERM quit
    // like closing the application.
    void start();
    // The command line's arguments, without the program's own path.
    void openArguments(const std::vector<std::string>& arguments);
    // Shuts every player down, then ends the event loop with the status.
    void quit(int status);
    bool isQuitting() const { return quitting_; }

    AppPlayerShell& shell() { return *shell_; }
    PrivacyLaunchCoordinator& privacyGate() { return gate_; }

  private:
    void releaseHeldOpens();
    void flushDeferredMediaOpens(std::vector<PrivacyLaunchCoordinator::DeferredMediaOpen> opens);
    void windowClosedByUser(MainWindowController& window);
    void watchPlayback();
    bool playbackHasEnded() const;
    void shutDownStoppedPlayers();
    void checkPlayersShutDown();
    void finishQuit();
    void installSignalHandlers();
    // Runs the block on a later main-queue turn while this session exists.
    void later(std::chrono::milliseconds delay, std::function<void(AppSession&)> block);

    Options options_;
    PrivacyLaunchCoordinator gate_;
    std::shared_ptr<AppPlayerShell> shell_;
    bool releasePosted_ = false;
    bool quitting_ = false;
    bool finished_ = false;
    int status_ = 0;
    int filesLoaded_ = 0;
    int settledChecks_ = 0;
    std::unique_ptr<NotificationObserverToken> fileLoadedObserver_;
    std::unique_ptr<NotificationObserverToken> stoppedObserver_;
    std::unique_ptr<NotificationObserverToken> shutdownObserver_;
    QSocketNotifier* signalNotifier_ = nullptr;
    std::shared_ptr<AppSession*> self_ = std::make_shared<AppSession*>(this);
};

}  // namespace mirl
