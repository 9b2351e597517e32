/*
 * Runs a browser window that finds playable media in a web page and hands it to the player it was
 * opened for. View events feed two inputs, the page's latest report and its media requests. Each
 * useful change merges them into a probe and sends it to the parser, whose answer becomes the
 * source list. A source is then handed off, either automatically or by the user's choice. A new
 * page resets all of this, and generation counters discard answers that arrive too late. Windows
 * made through open() are owned by a file-wide list, beside a pointer to the browser whose
 * hand-off is pending.
 */
#include "browser/web_browser_window_controller.h"

#include <algorithm>

#include "browser/web_handoff_probe_parser.h"
#include "browser/web_module_loader.h"
#include "foundation/logger.h"
#include "foundation/url.h"
#include "network-media/web_handoff_cookies.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"

namespace mirl {

using platform::dispatch::MainQueue;
using Level = Logger::Level;

namespace {

// Media requests of the page are kept up to this many per page.
constexpr std::size_t maximumRequests = 64;

// Does not own the browser. The destructor, closed() and closeAll() clear it, so it does not
// outlive the controller that handOff() put here.
WebBrowserWindowController* pending = nullptr;
// Owns the controllers that open() made; removing an entry destroys the controller and its view.
std::vector<std::unique_ptr<WebBrowserWindowController>> openWindows;

bool isWebPage(const std::string& url) {
    const auto parsed = URL::parse(url);
    return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https") &&
           parsed->host() && !parsed->host()->empty();
}

std::string labelOf(const WebMediaRequest& request) {
    if (request.kind == "hls") return "HLS stream";
    if (request.kind == "dash") return "DASH stream";
    if (request.kind == "audio") return "Audio";
    return "Video";
}

}  // namespace

WebBrowserWindowController::WebBrowserWindowController(const MediaURL& url, PlayerCore& player)
    : WebBrowserWindowController(url, player, WebModuleLoader::load()) {}

// A refusal does not throw: view_ stays null and refusal_ holds the reason, which showWindow()
// then reports. Methods reachable from outside therefore check view_ first.
WebBrowserWindowController::WebBrowserWindowController(const MediaURL& url, PlayerCore& player,
                                                       WebModule* module)
    : startURL_(url.absoluteString()),
      playerNumber_(player.playerNumber()),
      self_(std::make_shared<WebBrowserWindowController*>(this)) {
    if (!module) {
        refusal_ = "The built-in browser could not be loaded: " + WebModuleLoader::lastError();
        return;
    }
    if (!isWebPage(startURL_)) {
        refusal_ = "Only web pages (http and https addresses) open in the browser.";
        return;
    }
    std::weak_ptr<WebBrowserWindowController*> weak = self_;
    // A view's events may arrive while it is being torn down; each finds
    // its controller through the weak handle or not at all.
    auto with = [weak](auto action) {
        // The shared pointer holds only the controller's address, so locking it does not keep the
        // controller alive. It shows that the destructor has not yet dropped self_.
        return [weak, action](auto&&... arguments) {
            if (auto self = weak.lock()) action(**self, arguments...);
        };
    };
    WebBrowserViewEvents events;
    events.pageReported = with(
        [](WebBrowserWindowController& c, const std::string& report) { c.pageReported(report); });
    events.mediaRequested = with([](WebBrowserWindowController& c, const WebMediaRequest& request) {
        c.mediaRequested(request);
    });
    events.pageStarted =
        with([](WebBrowserWindowController& c, const std::string& page) { c.pageStarted(page); });
    events.sourceChosen =
        with([](WebBrowserWindowController& c, std::size_t index) { c.sourceChosen(index); });
    events.closed = with([](WebBrowserWindowController& c) { c.closed(); });
    view_ = module->makeBrowserView(std::move(events));
    // Gives referers and log lines a page address until the first pageStarted() replaces it.
    pageURL_ = startURL_;
    view_->load(startURL_);
}

WebBrowserWindowController::~WebBrowserWindowController() {
    // Must come before view_.reset(): events the view sends while it is destroyed then fail to
    // lock the handle and do nothing.
    self_.reset();
    if (pending == this) pending = nullptr;
    view_.reset();
}

void WebBrowserWindowController::open(const MediaURL& url, PlayerCore& player) {
    auto controller = std::make_unique<WebBrowserWindowController>(url, player);
    controller->showWindow();
    // A refused controller is not kept; it has shown its alert and is destroyed on return.
    if (controller->view_) openWindows.push_back(std::move(controller));
}

void WebBrowserWindowController::closeAll() {
    pending = nullptr;
    openWindows.clear();
}

WebBrowserWindowController* WebBrowserWindowController::pendingHandoffBrowser() { return pending; }

void WebBrowserWindowController::setPendingHandoffBrowser(WebBrowserWindowController* browser) {
    pending = browser;
}

void WebBrowserWindowController::showWindow() {
    if (!view_) {
        Logger::log(
            "Web browser not opened for " + Logger::privacySafeURL(startURL_) + ": " + refusal_,
            Level::error);
        PlayerCore::shell().showAlert("error_open", refusal_);
        return;
    }
    view_->showWindow();
}

void WebBrowserWindowController::pauseWebContent() {
    if (view_) view_->pauseMedia();
}

// The answered callback, if given, runs on both paths: at once when there is no view, otherwise
// from the main queue after the alert call returns, even if the controller has gone by then.
void WebBrowserWindowController::reportPlaybackHandoffFailed(std::function<void()> answered) {
    if (!view_) {
        if (answered) answered();
        return;
    }
    Logger::log("[web] hand-off failed: page=" + Logger::privacySafeURL(pageURL_), Level::warning);
    // The alert waits for a click: not inside the player's failure handling.
    std::weak_ptr<WebBrowserWindowController*> weak = self_;
    MainQueue::post([weak, answered = std::move(answered)] {
        if (auto self = weak.lock()) (*self)->showHandoffFailedAlert();
        if (answered) answered();
    });
}

// Needs a view. Its caller posts it only when there is one, and the view is released only after
// self_, so a successful lock implies that view_ is still set.
void WebBrowserWindowController::showHandoffFailedAlert() {
    view_->showAlert("The video could not be played.",
                     "MirlPlay could not open the video handed over from this page. Try another "
                     "source, or play it in the page.");
}

void WebBrowserWindowController::pageStarted(const std::string& url) {
    pageURL_ = url;
    report_ = nlohmann::json::object();
    requests_.clear();
    sources_.clear();
    reported_ = false;
    handedOff_ = false;
    // Makes compositions still in flight for the previous page stale. Clearing handedOff_ above
    // allows the new page one automatic hand-off of its own.
    ++pageGeneration_;
}

void WebBrowserWindowController::pageReported(const std::string& report) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and is dropped below. The previous report then stays in use.
    auto parsed = nlohmann::json::parse(report, nullptr, false);
    if (!parsed.is_object()) {
        Logger::log("[web] page report dropped: not a JSON object", Level::warning);
        return;
    }
    report_ = std::move(parsed);
    reported_ = true;
    compose();
}

void WebBrowserWindowController::mediaRequested(const WebMediaRequest& request) {
    // Once the list is full, later requests are ignored until the next page starts; the earliest
    // ones are kept.
    if (requests_.size() >= maximumRequests) return;
    if (std::find(requests_.begin(), requests_.end(), request) != requests_.end()) return;
    requests_.push_back(request);
    // A request alone may come before the page shows its elements: the
    // first composition waits for the collector's first report.
    if (reported_) compose();
}

// Works on a copy of the report. Requests are appended afresh on each call and do not pile up in
// report_ over repeated compositions.
nlohmann::json WebBrowserWindowController::probe() const {
    nlohmann::json probe = report_;
    if (!probe.contains("sources") || !probe["sources"].is_array()) {
        probe["sources"] = nlohmann::json::array();
    }
    // Requests rank under every element the page shows: an element is what
    // the user sees, a request may be an advertisement's.
    for (const auto& request : requests_) {
        probe["sources"].push_back(
            {{"url", request.url},
             {"label", labelOf(request)},
             {"score", 0},
             {"referer", request.referer.empty() ? pageURL_ : request.referer}});
    }
    return probe;
}

// Takes a new number for each composition and remembers the page it began on. If compositions 4
// and 5 are both running, the answer to 4 is dropped whenever it arrives. The page number is
// needed as well, because a page change alone does not raise composeGeneration_.
void WebBrowserWindowController::compose() {
    const std::uint64_t generation = ++composeGeneration_;
    const std::uint64_t page = pageGeneration_;
    std::weak_ptr<WebBrowserWindowController*> weak = self_;
    WebHandoffProbeParser::composePlayableSources(
        probe(), URL::parse(pageURL_), pageURL_, view_->userAgent(),
        [weak, generation, page](Sources sources) {
            auto self = weak.lock();
            if (!self) return;
            WebBrowserWindowController& controller = **self;
            // Only the newest composition of the current page counts.
            if (controller.composeGeneration_ != generation || controller.pageGeneration_ != page) {
                return;
            }
            controller.composed(std::move(sources));
        });
}

void WebBrowserWindowController::composed(Sources sources) {
    sources_ = std::move(sources);
    std::vector<std::string> labels;
    for (const auto& source : sources_) labels.push_back(source.label);
    // Sent even when empty, so that the view does not keep entries from an earlier composition.
    view_->showSources(labels);
    if (sources_.empty()) {
        view_->showStatus(
            "No video found on this page yet. Start the video in the page and it "
            "will be listed here.");
        return;
    }
    view_->showStatus("");
    // Each later report or request composes again; without this check the same page could start
    // playback repeatedly. A source the user picks goes through sourceChosen(), which has no such
    // limit.
    if (handedOff_) return;
    if (const auto only = WebHandoffPlayPolicy::autoHandoffSource(sources_)) handOff(*only);
}

void WebBrowserWindowController::sourceChosen(std::size_t index) {
    // The index refers to the list the view last showed, while sources_ may have been cleared by a
    // new page since, so an index out of range is ignored.
    if (index < sources_.size()) handOff(sources_[index]);
}

void WebBrowserWindowController::handOff(const WebHandoffProbeSource& source) {
    // The player is looked up by number at each hand-off, because no pointer to it is kept and it
    // may have closed since this window opened.
    PlayerCore* target = player();
    const auto video = URL::parse(source.url);
    if (!target || !video) {
        view_->showStatus("The player this browser was opened for is gone.");
        return;
    }
    handedOff_ = true;
    const std::string referer = source.referer.value_or(pageURL_);
    // The cookies are registered before the player is asked to open the address, under the same
    // referer that is passed to it.
    WebHandoffCookies::set(referer, source.url, view_->cookieHeader(source.url));
    Logger::log("[web] hand-off: page=" + Logger::privacySafeURL(pageURL_) +
                    " media=" + Logger::privacySafeURL(source.url),
                Level::debug);
    // Set before the open call, so pendingHandoffBrowser() already gives this window to whatever
    // runs during it.
    pending = this;
    target->openNetworkMedia(MediaURL{source.url}, source.audioURL, referer, view_->userAgent(),
                             std::nullopt, source.label);
}

void WebBrowserWindowController::closed() {
    if (pending == this) pending = nullptr;
    // The view is inside its own close handling: it goes on the next turn.
    MainQueue::post([this] {
        // Erasing the entry destroys this controller. The captured pointer is only compared as an
        // address, and nothing happens if the list no longer holds it.
        std::erase_if(openWindows, [this](const auto& window) { return window.get() == this; });
    });
}

PlayerCore* WebBrowserWindowController::player() const {
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->playerNumber() == playerNumber_) return player;
    }
    return nullptr;
}

}  // namespace mirl
