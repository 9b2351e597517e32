/*
 * Carries out the requests the welcome, privacy and history windows make of the application,
 * mostly by handing them to PlayerCore, the preferences or the privacy cleaner. Requests for
 * windows that do not exist only log a warning. Switching privacy mode goes furthest: it stores
 * the setting, tells the open players, and when switched on also erases what was remembered about
 * playback.
 */
#include "app/app_delegate_stand_in.h"

#include <QFileDialog>
#include <QInputDialog>

#include "foundation/logger.h"
#include "platform/dispatch/main_queue.h"
#include "player/controller_playback.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/media_url.h"
#include "welcome-privacy-history/ui/privacy_center_window_controller.h"

namespace mirl {

// Defined here, where PrivacyCenterWindowController is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
AppDelegateStandIn::AppDelegateStandIn() = default;
AppDelegateStandIn::~AppDelegateStandIn() = default;

void AppDelegateStandIn::showPrivacyCenter() {
    if (!privacyCenter_) privacyCenter_ = std::make_unique<PrivacyCenterWindowController>(*this);
    privacyCenter_->showWindow();
}

void AppDelegateStandIn::showPreferences() {
    Logger::log("The settings window is not built yet", Logger::Level::warning);
}

void AppDelegateStandIn::showHistoryWindow() {
    Logger::log("The history window is not built yet", Logger::Level::warning);
}

void AppDelegateStandIn::openFile() {
    const QStringList files = QFileDialog::getOpenFileNames(nullptr, QObject::tr("Open"));
    // A cancelled panel returns an empty list, and then no player is touched.
    if (files.isEmpty()) return;
    std::vector<MediaURL> urls;
    for (const QString& file : files) urls.push_back({media_url::fileURL(file.toStdString())});
    PlayerCore::openURLs(urls);
}

void AppDelegateStandIn::openURL(bool) {
    bool confirmed = false;
    const QString text = QInputDialog::getText(
        nullptr, QObject::tr("Open URL"), QObject::tr("URL:"), QLineEdit::Normal, {}, &confirmed);
    // Checked before activeOrNew(), so cancelling or entering only blanks does not reach for a
    // player.
    if (!confirmed || text.trimmed().isEmpty()) return;
    PlayerCore::activeOrNew().openURLString(text.toStdString());
}

void AppDelegateStandIn::openWebBrowser(const std::string& url, PlayerCore& player) {
    if (PlayerWebBrowser* browser = PlayerCore::shell().webBrowser()) {
        browser->openBrowserWindow({url}, player);
        return;
    }
    Logger::log("The built-in browser is not built yet", Logger::Level::warning);
}

std::optional<CleanupTask> AppDelegateStandIn::setPrivacyMode(bool on) {
    Preference::set(platform::defaults::Value(on), Preference::Key::incognitoMode);
    for (PlayerCore* player : PlayerCore::playerCores()) {
        // The cast yields null for any other kind of playback, and such a player is skipped.
        if (auto* playback = dynamic_cast<ControllerPlayback*>(&player->playback())) {
            playback->controller().setPrivacyModeEnabled(on);
        }
    }
    // Switching off deletes nothing and returns no task. Switching on clears the stored file,
    // position and recent list right away, then returns the task for the scheduled clearing of all
    // categories.
    if (!on) return std::nullopt;
    clearPlaybackIdentityMetadata();
    return PrivacyDataCleaner::shared().scheduleClear({PrivacyDataCleaner::Categories::all});
}

void AppDelegateStandIn::clearPlaybackIdentityMetadata() {
    Preference::remove(Preference::Key::mirlLastPlayedFilePath);
    Preference::remove(Preference::Key::mirlLastPlayedFilePosition);
    clearRecentDocuments();
}

void AppDelegateStandIn::clearRecentDocuments() {
    // Writes an empty list rather than removing the key. recentDocumentCount() gives 0 for both.
    Preference::set(platform::defaults::Value(platform::defaults::Value::Array{}),
                    Preference::Key::recentDocuments);
}

int AppDelegateStandIn::recentDocumentCount() const {
    const auto documents = Preference::array(Preference::Key::recentDocuments);
    return documents ? static_cast<int>(documents->size()) : 0;
}

}  // namespace mirl
