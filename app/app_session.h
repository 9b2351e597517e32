#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_player_shell.h"
#include "app/app_windows.h"
#include "app/command_line_status.h"
#include "app/recent_documents.h"
#include "app/termination_coordinator.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/timer.h"
#include "welcome-privacy-history/privacy_data_cleaner.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"

class QSocketNotifier;

namespace mirl {

namespace platform::system {
class SleepWatcher;
}

class NotificationObserverToken;

// The application around its players from launch to quit: it reads the
// command line, opens what it and other launches hand over (files in
// batches, mirl:// URLs), decides what a launch that opened nothing shows,
// switches privacy mode, keeps the recent files, and quits by closing
// every window and waiting for the players, the history store and the
// privacy cleaner. Main thread only.
class AppSession final : private TerminationCoordinator::Target {
  public:
    struct Options {
        // Leave once nothing plays any more: every player is idle or at the
        // end of its file. For running without a screen. Otherwise the
        // application leaves when its last window closes, or when nothing
        // plays and no window is left after the command line's opens.
        bool quitWhenPlaybackEnds = false;
        // Alerts are printed, not shown.
        bool alertsToStandardError = false;
        // The recent-files list; the user's own by default.
        std::optional<std::filesystem::path> recentFiles = std::nullopt;
    };

    explicit AppSession(Options options);
    ~AppSession() override;
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Ends the event loop with the exit status; set before start().
    std::function<void(int status)> onQuit;
    // Menus go off at quit; set by the main menu.
    std::function<void()> onDisableMenus;
    // The remote commands go off at quit.
    std::function<void()> onDisableRemoteCommands;
    // The open dialogs; the Open panel of the main menu.
    std::function<void()> onOpenFilePanel;
    // True while another launch is handing its arguments over (connected,
    // its request not yet read): what it opens decides the first window.
    std::function<bool()> handOverArriving;

    AppWindows windows;

    // Installs the shell and the key bindings, hooks the privacy gate and
    // the application commands; SIGINT, SIGTERM and SIGHUP quit like the
    // menu.
    void start();
    // The first half of the launch: the recent files and the command line
    // (the arguments after the program's path), with its version lines on
    // standard output.
    void willFinishLaunching(const std::vector<std::string>& arguments);
    // The second half: a URL that came early, the command line's opens or,
    // without any, the welcome decision 0.1 s later.
    void didFinishLaunching();
    // Both halves.
    void openArguments(const std::vector<std::string>& arguments);

    // Another launch handed over its arguments, taken in its folder.
    void handleForwardedArguments(const std::vector<std::string>& arguments,
                                  const std::string& currentFolder);
    // One file (a path, or an http/https address) to open; requests within
    // 0.2 s of each other open as one batch.
    void openFileRequest(const std::string& name);
    // A URL handed to the application: mirl:// commands, other URLs open
    // as typed text.
    void handleURLEvent(const std::string& text);
    // Launched again with nothing to open.
    void handleReopen();

    // The quit sequence; the status becomes the exit status.
    void quit(int status);
    bool isQuitting() const { return termination_.isTerminating(); }
    // What the quit sequence would have kept, for an end that skips it: each
    // loaded file's position and the settings.
    void saveBeforeAnAbruptEnd();

    // The privacy switch for the whole application. Switching on also
    // scrubs what earlier use left; the scrub's task is returned.
    std::optional<CleanupTask> setPrivacyMode(bool enabled);
    void clearPlaybackIdentityMetadata();
    RecentDocuments& recentDocuments() { return recents_; }

    void showWelcomeWindow(bool checkingForUpdatedData);
    void showWindow(std::unique_ptr<AppWindow>& window,
                    const std::function<std::unique_ptr<AppWindow>()>& make, const char* name);
    void showPreferences() { showWindow(settingsWindow_, windows.settings, "settings"); }
    void showPrivacyCenter() {
        showWindow(privacyCenterWindow_, windows.privacyCenter, "Privacy Center");
    }
    void showHistoryWindow() { showWindow(historyWindow_, windows.history, "history"); }
    void showAboutWindow() { showWindow(aboutWindow_, windows.about, "About"); }
    void showHighlights() { showWindow(guideWindow_, windows.guide, "guide"); }

    // The system is about to sleep (logind says so): with the General
    // pane's "pause when the system goes to sleep" on, whatever plays
    // pauses, so it has not played on unheard once the machine wakes.
    void systemWillSleep();

    AppPlayerShell& shell() { return *shell_; }
    PrivacyLaunchCoordinator& privacyGate() { return gate_; }
    const CommandLineStatus& commandLineStatus() const { return commandLineStatus_; }

  private:
    // TerminationCoordinator::Target
    std::size_t playerCount() const override;
    PlayerState playerState(std::size_t index) const override;
    std::string playerLabel(std::size_t index) const override;
    void shutDownPlayer(std::size_t index) override;
    int historyTasksOutstanding() const override;
    int privacyTasksOutstanding() const override;
    void disableMenus() override;
    void disableRemoteCommands() override;
    void closeAllWindows() override;

    void getReady();
    void openCommandLine();
    void checkForShowingInitialWindow();
    // Decides at once unless a hand-over is arriving, then once it has been
    // read, but no later than the deadline; then takes the first look for
    // the end of the run when asked to.
    void decideInitialWindow(platform::dispatch::MainQueue::TimePoint deadline, bool thenWatch);
    void handleOpenFile();
    void parsePendingURL(const std::string& text);
    void releaseHeldOpens();
    void flushDeferredMediaOpens(std::vector<PrivacyLaunchCoordinator::DeferredMediaOpen> opens);
    void windowClosedByUser(MainWindowController& window);
    void watchPlayback();
    bool playbackHasEnded() const;
    void finishQuit();
    void installSignalHandlers();
    void installApplicationCommands();
    // Runs the block on a later main-queue turn while this session exists.
    void later(std::chrono::milliseconds delay, std::function<void(AppSession&)> block);

    Options options_;
    PrivacyLaunchCoordinator gate_;
    std::shared_ptr<AppPlayerShell> shell_;
    RecentDocuments recents_;
    TerminationCoordinator termination_;
    CommandLineStatus commandLineStatus_;
    bool isReady_ = false;
    bool openFileCalled_ = false;
    std::optional<std::string> pendingURL_;
    std::vector<std::string> pendingFilesForOpenFile_;
    platform::dispatch::Timer openFileTimer_;
    std::unique_ptr<AppWindow> settingsWindow_;
    std::unique_ptr<AppWindow> privacyCenterWindow_;
    std::unique_ptr<AppWindow> historyWindow_;
    std::unique_ptr<AppWindow> aboutWindow_;
    std::unique_ptr<AppWindow> guideWindow_;
    std::map<const PlayerCore*, std::unique_ptr<AppWelcomeWindow>> welcomeWindows_;
    bool releasePosted_ = false;
    bool finished_ = false;
    bool watching_ = false;
    int status_ = 0;
    int filesLoaded_ = 0;
    int settledChecks_ = 0;
    std::unique_ptr<NotificationObserverToken> fileLoadedObserver_;
    QSocketNotifier* signalNotifier_ = nullptr;
    std::unique_ptr<platform::system::SleepWatcher> sleepWatcher_;
    std::shared_ptr<AppSession*> self_ = std::make_shared<AppSession*>(this);
};

}  // namespace mirl
