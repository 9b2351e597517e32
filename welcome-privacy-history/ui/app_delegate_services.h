#pragma once

// What the welcome, privacy-centre and history windows ask of the
// application delegate. The application shell implements it; tests record
// the calls. Main thread only.

#include <optional>
#include <string>

#include "welcome-privacy-history/privacy_data_cleaner.h"

namespace mirl {

class PlayerCore;

class AppDelegateServices {
  public:
    virtual ~AppDelegateServices() = default;

    // Creates the privacy centre on first use and shows it.
    virtual void showPrivacyCenter() = 0;
    virtual void showPreferences() = 0;
    virtual void showHistoryWindow() = 0;
    // The Open panel; the choice opens in the active or a new player.
    virtual void openFile() = 0;
    // The Open-URL panel, in its alternative mode when asked.
    virtual void openURL(bool alternative) = 0;
    // The built-in browser on the page, handing its media to the player.
    virtual void openWebBrowser(const std::string& url, PlayerCore& player) = 0;

    // Stores the privacy mode and applies it to every player; turning it on
    // forgets the playback identity and schedules erasing every trace,
    // whose task it answers.
    virtual std::optional<CleanupTask> setPrivacyMode(bool on) = 0;
    // Forgets the last-played file and position, then the recent documents.
    virtual void clearPlaybackIdentityMetadata() = 0;
    virtual void clearRecentDocuments() = 0;
    virtual int recentDocumentCount() const = 0;
};

}  // namespace mirl
