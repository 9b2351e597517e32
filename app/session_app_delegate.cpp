/*
 * Forwards each request from the windows to whichever object owns the work: the session for its
 * windows, privacy state and recent files, ApplicationCommands for opening files and URLs, and the
 * player shell for the browser. It keeps no state beyond the session reference, so the session
 * must outlive it.
 */
#include "app/session_app_delegate.h"

#include "app/app_session.h"
#include "foundation/application_commands.h"
#include "foundation/logger.h"
#include "player/player_core.h"

namespace mirl {

void SessionAppDelegate::showPrivacyCenter() { session_.showPrivacyCenter(); }

void SessionAppDelegate::showPreferences() { session_.showPreferences(); }

void SessionAppDelegate::showHistoryWindow() { session_.showHistoryWindow(); }

void SessionAppDelegate::openFile() { ApplicationCommands::openFile(); }

void SessionAppDelegate::openURL(bool alternative) { ApplicationCommands::openURL(alternative); }

void SessionAppDelegate::openWebBrowser(const std::string& url, PlayerCore& player) {
    // The shell may have no browser; the request then ends in a logged warning, and the caller
    // gets no result to check.
    if (PlayerWebBrowser* browser = PlayerCore::shell().webBrowser()) {
        browser->openBrowserWindow(MediaURL{url}, player);
        return;
    }
    Logger::log("The built-in browser is not available", Logger::Level::warning);
}

std::optional<CleanupTask> SessionAppDelegate::setPrivacyMode(bool on) {
    return session_.setPrivacyMode(on);
}

void SessionAppDelegate::clearPlaybackIdentityMetadata() {
    session_.clearPlaybackIdentityMetadata();
}

void SessionAppDelegate::clearRecentDocuments() {
    session_.recentDocuments().clearRecentDocuments();
}

int SessionAppDelegate::recentDocumentCount() const {
    return static_cast<int>(session_.recentDocuments().recentDocumentURLs().size());
}

}  // namespace mirl
