#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "browser/web_module.h"
#include "engine/playback_engine.h"
#include "player/player_web_browser.h"

namespace mirl {

class PlayerCore;

// One browser window and what it found: it shows a web page, gathers the
// page's media from the collector's reports and the page's media requests,
// composes them into sources, plays the only one at once or lists several,
// and hands the chosen one to its player with the page's referer, user
// agent and cookies. Main thread only.
class WebBrowserWindowController {
  public:
    using Sources = std::vector<WebHandoffProbeSource>;

    // The window for a page, with the player it hands media to (held by
    // number: a player that is gone receives nothing). Without a module
    // (it could not be loaded) nothing shows and showWindow reports why.
    WebBrowserWindowController(const MediaURL& url, PlayerCore& player);
    WebBrowserWindowController(const MediaURL& url, PlayerCore& player, WebModule* module);
    ~WebBrowserWindowController();
    WebBrowserWindowController(const WebBrowserWindowController&) = delete;
    WebBrowserWindowController& operator=(const WebBrowserWindowController&) = delete;

    // Makes a window on the page, shows it and keeps it until the user
    // closes it.
    static void open(const MediaURL& url, PlayerCore& player);
    // Closes every window open() keeps (the application is quitting).
    static void closeAll();

    // The window whose hand-off to a player is in flight, if it is still
    // open.
    static WebBrowserWindowController* pendingHandoffBrowser();
    static void setPendingHandoffBrowser(WebBrowserWindowController* browser);

    void showWindow();
    void pauseWebContent();
    // The handed-off media could not be played: the alert says so on the
    // next turn, and `answered` runs once it is answered (or the window is
    // gone).
    void reportPlaybackHandoffFailed(std::function<void()> answered = {});

    const Sources& sources() const { return sources_; }

  private:
    void pageStarted(const std::string& url);
    void pageReported(const std::string& report);
    void mediaRequested(const WebMediaRequest& request);
    void sourceChosen(std::size_t index);
    void closed();
    void showHandoffFailedAlert();
    void compose();
    void composed(Sources sources);
    void handOff(const WebHandoffProbeSource& source);
    nlohmann::json probe() const;
    PlayerCore* player() const;

    std::unique_ptr<WebBrowserView> view_;
    std::string startURL_;
    std::string refusal_;
    int playerNumber_;
    std::string pageURL_;
    nlohmann::json report_ = nlohmann::json::object();
    std::vector<WebMediaRequest> requests_;
    Sources sources_;
    bool reported_ = false;
    bool handedOff_ = false;
    std::uint64_t pageGeneration_ = 0;
    std::uint64_t composeGeneration_ = 0;
    std::shared_ptr<WebBrowserWindowController*> self_;
};

}  // namespace mirl
