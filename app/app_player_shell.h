#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/now_playing_info_manager.h"
#include "player/player_shell.h"

namespace mirl {

class AVPlayerEngine;
class AppDelegateServices;
class EncryptedMediaUnlock;
class EncryptedMediaUnlockPrompts;
class PrivacyLaunchCoordinator;
class MainWindowController;

// The application as its players see it: every player plays through a
// playback controller over its own engine, shows in its player window and
// takes its thumbnails from the engine's cache and generator. The parts of
// the application that do not exist yet (menus, the Open URL panel, Now
// Playing) answer as if closed or absent. Main thread only.
class AppPlayerShell final : public PlayerShell {
  public:
    struct Options {
        // No screen to show alerts on: they go to standard error instead of
        // waiting for a click nobody can give, as do the texts of on-screen
        // messages.
        bool alertsToStandardError = false;
        // The privacy gate the players consult.
        PrivacyLaunchCoordinator* gate = nullptr;
    };

    explicit AppPlayerShell(Options options);
    ~AppPlayerShell() override;

    // A player asked for the welcome window while the gate defers opens.
    std::function<void()> onPresentWelcome;
    // The engine of a player went away on its own.
    std::function<void()> onTerminate;
    // The user closed a player's window.
    std::function<void(MainWindowController&)> onWindowClosedByUser;
    // A played file counts as recent.
    std::function<void(const MediaURL&)> onRecentDocument;
    // A new set of key bindings was installed.
    std::function<void(const std::vector<KeyMapping>&)> onKeyBindings;
    // A player window was made.
    std::function<void(MainWindowController&)> onWindowMade;

    // With the application delegate each player gets its welcome window;
    // without (no screen to show it on) an empty stand-in.
    void setAppDelegate(AppDelegateServices* appDelegate) { appDelegate_ = appDelegate; }
    // None falls back to the process's gate.
    void setPrivacyGate(PrivacyLaunchCoordinator* gate) { options_.gate = gate; }
    // Alerts shown so far, by key, in order.
    const std::vector<std::string>& alertsShown() const { return alertsShown_; }
    // The informative text of each alert shown, empty where it had none.
    const std::vector<std::string>& alertDetails() const { return alertDetails_; }
    const std::vector<MainWindowController*>& windows() const { return windows_; }
    // A welcome window this shell made, still open.
    bool isWelcomeWindow(const QWidget* widget) const;
    // An encrypted file is being unlocked: what it opens is still to come.
    bool isUnlockingEncryptedMedia() const;
    // Something was handed to the history store.
    bool usedHistory() const { return usedHistory_; }

    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override;
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override;
    std::unique_ptr<PlayerWelcomeWindow> makeInitialWindow(PlayerCore& player) override;
    std::unique_ptr<PlayerThumbnails> makeThumbnails(PlayerCore& player) override;

    PlayerCore* mainWindowPlayer() override;

    PrivacyLaunchCoordinator& privacyGate() override;
    void presentWelcomeForPrivacyIfNeeded() override;
    void showLoadingScreen(PlayerCore& player) override;
    void updateNowPlayingInfo(bool withTitle) override {
        NowPlayingInfoManager::shared().updateInfo(withTitle);
    }
    bool hasPendingBrowserHandoff() const override;
    void pausePendingHandoffBrowser() override;

    void addPlaybackHistory(const MediaURL& url, double duration) override;
    bool liveCaptionsEnabled() const override;

    bool isOpenURLPanelVisible() const override;
    void openURLPanelFailedToLoad(const std::string& detail) override;
    void closeOpenURLWindow() override;
    void reportPlaybackHandoffFailed(std::function<void()> answered) override;
    void showAlert(const std::string& key) override;
    void showAlert(const std::string& key, const std::string& detail) override;
    // The alert, and on a screen the same words on standard error too: for
    // what a command typed in a terminal asked for and cannot be had.
    void showAlertAlsoOnStandardError(const std::string& key, const std::string& detail);
    void quickFontPickerWindow(const std::optional<std::string>& selecting,
                               std::function<void(std::optional<std::string>)> callback) override;
    void updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings) override;
    void noteNewRecentDocumentURL(const MediaURL& url) override;
    void terminateApplication() override;

    std::vector<MediaURL> getPlayableFiles(const std::vector<MediaURL>& urls) override;
    bool isBDFolder(const MediaURL& url) override;

    EncryptedMediaPlaybackCoordinator* encryptedMediaPlaybackCoordinator() override;
    // Web pages open in this browser; without one they open as media.
    void setWebBrowser(PlayerWebBrowser* browser) { webBrowser_ = browser; }
    PlayerWebBrowser* webBrowser() override { return webBrowser_; }
    PlayerWindow* keyWindow() override;
    void presentPopUpAlert(const PopUpAlert& alert, PopUpAlertCompletion completion) override;
    void replacePlaybackHistory(const MediaURL& oldURL, const MediaURL& newURL,
                                double duration) override;

  private:
    MainWindowController* activeWindow() const;
    static void printAlert(const std::string& key, const std::string& detail);
    // The alert's text and its detail on one line.
    static std::string alertLine(const std::string& key, const std::string& detail);

    class StandardErrorUnlockPrompts;

    Options options_;
    std::unique_ptr<EncryptedMediaUnlockPrompts> unlockPrompts_;
    std::unique_ptr<EncryptedMediaUnlock> unlock_;
    // The engine each player's playback was made with, for its window.
    std::map<int, std::shared_ptr<AVPlayerEngine>> engines_;
    std::vector<MainWindowController*> windows_;
    std::vector<QPointer<QWidget>> welcomeWindows_;
    std::vector<std::string> alertsShown_;
    std::vector<std::string> alertDetails_;
    bool usedHistory_ = false;
    AppDelegateServices* appDelegate_ = nullptr;
    PlayerWebBrowser* webBrowser_ = nullptr;
};

}  // namespace mirl
