#pragma once
// A web browser side whose resolutions wait until the test answers them,
// writing what the player asks into the shared transcript.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "player/player_core.h"
#include "player/player_web_browser.h"
#include "player/testing/recording_player_shell.h"

namespace mirl::testing {

class RecordingWebBrowser : public PlayerWebBrowser {
  public:
    struct Resolution {
        MediaURL pageURL;
        std::string userAgent;
        std::function<void(Sources)> completion;
    };

    explicit RecordingWebBrowser(Transcript& transcript) : transcript_(transcript) {}

    std::vector<Resolution> resolutions;
    // URL texts that count as direct media.
    std::set<std::string> directMedia;
    bool diagnostics = false;

    void resolve(const MediaURL& pageURL, const std::string& userAgent,
                 std::function<void(Sources)> completion) override {
        transcript_.push_back("browser: resolve " + pageURL.absoluteString());
        resolutions.push_back({pageURL, userAgent, std::move(completion)});
    }
    bool hasLastResolverDiagnostics() const override { return diagnostics; }
    bool isLikelyDirectMedia(const MediaURL& url) const override {
        return directMedia.contains(url.absoluteString());
    }
    void openBrowserWindow(const MediaURL& url, PlayerCore& player) override {
        transcript_.push_back("browser: window " + url.absoluteString() + " for player " +
                              std::to_string(player.playerNumber()));
    }

  private:
    Transcript& transcript_;
};

}  // namespace mirl::testing
