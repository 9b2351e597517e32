#pragma once
// What players need of the application around them: the makers of each
// player's controller and windows, the main window, the welcome and
// loading screens, Now Playing, the browser hand-off, the privacy gate and
// the expansion of folders into playable files. The application implements
// it at launch; tests use a recording fake. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/playback_engine.h"
#include "key-bindings/key_mapping.h"
#include "player/player_playback.h"
#include "player/player_thumbnails.h"
#include "player/player_web_browser.h"
#include "player/player_window.h"

namespace mirl {

class EncryptedMediaPlaybackCoordinator;
class PlayerCore;
class PrivacyLaunchCoordinator;

class PlayerShell {
  public:
    virtual ~PlayerShell() = default;

    virtual std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) = 0;
    virtual std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) = 0;
    virtual std::unique_ptr<PlayerWelcomeWindow> makeInitialWindow(PlayerCore& player) = 0;
    virtual std::unique_ptr<PlayerThumbnails> makeThumbnails(PlayerCore& player) = 0;

    // The player of the application's main window, when that is a player
    // window.
    virtual PlayerCore* mainWindowPlayer() = 0;

    virtual PrivacyLaunchCoordinator& privacyGate() = 0;
    // Shows the welcome window with the onboarding while the gate defers.
    virtual void presentWelcomeForPrivacyIfNeeded() = 0;
    // The Open URL panel's loading overlay while a URL opens in the player.
    virtual void showLoadingScreen(PlayerCore& player) = 0;
    virtual void updateNowPlayingInfo(bool withTitle) = 0;
    // A browser window waits for the outcome of a media hand-off.
    virtual bool hasPendingBrowserHandoff() const = 0;
    // Pauses the page media of the browser that handed the media over and
    // forgets that browser.
    virtual void pausePendingHandoffBrowser() = 0;

    // Records a played URL; the store itself skips privacy mode and a
    // switched-off history.
    virtual void addPlaybackHistory(const MediaURL& url, double duration) = 0;
    virtual bool liveCaptionsEnabled() const = 0;

    // Where a file that failed to open is reported: the Open URL panel
    // while its window is visible, else the browser that handed the media
    // over (which is then forgotten), else an alert.
    virtual bool isOpenURLPanelVisible() const = 0;
    // `detail` is the failed file's name and the reason, in the alert's
    // form (paragraphs apart).
    virtual void openURLPanelFailedToLoad(const std::string& detail) = 0;
    // `answered` runs once the user has answered the browser's alert, at
    // once when no browser is left to show one.
    virtual void reportPlaybackHandoffFailed(std::function<void()> answered) = 0;
    // A critical alert of the "alert." key.
    virtual void showAlert(const std::string& key) = 0;
    // The same with an informative text under the message.
    virtual void showAlert(const std::string& key, const std::string& detail) = 0;
    // The font picker with the font selected; the callback gets the chosen
    // name once the user confirms.
    virtual void quickFontPickerWindow(
        const std::optional<std::string>& selecting,
        std::function<void(std::optional<std::string>)> callback) = 0;
    // The main menu takes the key equivalents of the installed bindings.
    virtual void updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings) = 0;
    // The engine went away on its own: the application quits.
    virtual void terminateApplication() = 0;

    // Folders become the playable files inside them; Blu-ray folders stay
    // whole; other URLs pass unchanged.
    virtual std::vector<MediaURL> getPlayableFiles(const std::vector<MediaURL>& urls) = 0;
    virtual bool isBDFolder(const MediaURL& url) = 0;

    // Web pages and encrypted files. Without a browser web pages open as
    // media; without a password prompt encrypted files stay locked.
    virtual PlayerWebBrowser* webBrowser() { return nullptr; }
    virtual EncryptedMediaPlaybackCoordinator* encryptedMediaPlaybackCoordinator() {
        return nullptr;
    }
    // The application's key window when it is a player window.
    virtual PlayerWindow* keyWindow() { return nullptr; }

    // An informational alert with a pop-up of items. Texts are given by
    // their localisation keys with the English defaults.
    struct PopUpAlert {
        std::string messageKey, messageDefault;
        // Put in the message's "%@" places, in order.
        std::vector<std::string> messageArguments;
        std::string informativeKey, informativeDefault;
        // In order; the first is selected.
        std::vector<std::string> itemTitles;
        std::vector<std::pair<std::string, std::string>> buttons;
    };
    // Runs as a sheet on the key (else main) window while one is visible,
    // else modally; it never waits for the answer. The completion gets the
    // response (1000 for the first button, 1001 for the second, …) and the
    // index carried by the selected item, if any. Without a screen to ask
    // on the last button is the answer.
    using PopUpAlertCompletion = std::function<void(int response, std::optional<std::int64_t>)>;
    virtual void presentPopUpAlert(const PopUpAlert&, PopUpAlertCompletion) {}

    // The playing file moved to a new path (protected or restored).
    virtual void replacePlaybackHistory(const MediaURL& /*oldURL*/, const MediaURL& /*newURL*/,
                                        double /*duration*/) {}
    // Adds to the recent documents unless privacy mode is on.
    virtual void noteNewRecentDocumentURL(const MediaURL&) {}
    virtual void closeOpenURLWindow() {}
};

}  // namespace mirl
