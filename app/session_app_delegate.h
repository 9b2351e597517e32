#pragma once

#include "welcome-privacy-history/ui/app_delegate_services.h"

namespace mirl {

class AppSession;

// The application delegate as the welcome, privacy-centre and history
// windows reach it: the session's privacy switch, recent files and shared
// windows, and the application commands for the open panels. Main thread.
class SessionAppDelegate final : public AppDelegateServices {
  public:
    explicit SessionAppDelegate(AppSession& session) : session_(session) {}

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
    AppSession& session_;
};

}  // namespace mirl
