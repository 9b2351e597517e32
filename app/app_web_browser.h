#pragma once

#include "player/player_web_browser.h"

namespace mirl {

// The players' web browser: pages the site resolver knows nothing of open
// in the built-in browser window (the web module, loaded on first use).
class AppWebBrowser final : public PlayerWebBrowser {
  public:
    void resolve(const MediaURL& pageURL, const std::string& userAgent,
                 std::function<void(Sources)> completion) override;
    bool hasLastResolverDiagnostics() const override { return false; }
    bool isLikelyDirectMedia(const MediaURL& url) const override;
    void openBrowserWindow(const MediaURL& url, PlayerCore& player) override;
};

}  // namespace mirl
