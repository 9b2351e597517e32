#pragma once

#include <memory>

#include "welcome-privacy-history/ui/app_delegate_services.h"

namespace mirl {

class HistoryWindowController;
class PrivacyCenterWindowController;

// The application delegate as the welcome, privacy-centre and history
// windows reach it, until the main menu and its panels exist: the Open
// panel, a plain prompt for a URL, the privacy switch, and the privacy
// centre and history windows, each made on first use and kept for the
// process. Main thread only.
class AppDelegateStandIn final : public AppDelegateServices {
  public:
    AppDelegateStandIn();
    ~AppDelegateStandIn() override;

    void showPrivacyCenter() override;
    void showPreferences() override;
    void showHistoryWindow() override;
    void openFile() override;
    void openURL(bool alternative) override;
    void openWebBrowser(const std::string& url, PlayerCore& player) override;
    std::optional<CleanupTask> setPrivacyMode(bool on) override;
    void clearPlaybackIdentityMetadata() override;
    void clearRecentDocuments() override;
    int recentDocumentCount() const override;

  private:
    std::unique_ptr<PrivacyCenterWindowController> privacyCenter_;
};

}  // namespace mirl
