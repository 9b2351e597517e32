#pragma once
// The web views of the application live in a module of their own, loaded the
// first time one is needed: the web engine is large and most launches never
// show a web page, so the application itself does not link it.
//
// Everything that crosses between the application and the module is plain
// data, abstract classes like the ones below and Qt widgets; the module links only Qt,
// never the application's own libraries, so it cannot hold a second copy of
// their state.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/guide_page_view.h"

class QWidget;

namespace mirl {

// A request of the page that looked like media (a manifest, a media file).
struct WebMediaRequest {
    std::string url;
    // The page the request was made for.
    std::string referer;
    std::string kind;
    bool operator==(const WebMediaRequest&) const = default;
};

// What a browser window tells its controller. Every callback runs on the
// main thread; none is called after the view is destroyed.
struct WebBrowserViewEvents {
    // The collector's report on the page's media, a JSON text checked for
    // size only: the receiver validates what is in it.
    std::function<void(const std::string& report)> pageReported;
    std::function<void(const WebMediaRequest& request)> mediaRequested;
    // A new page started loading (navigation, reload): what was found on the
    // previous page no longer applies.
    std::function<void(const std::string& url)> pageStarted;
    // The user picked the source at this index of the list last shown.
    std::function<void(std::size_t index)> sourceChosen;
    // The user closed the window.
    std::function<void()> closed;
};

// One browser window on the web engine.
class WebBrowserView {
  public:
    virtual ~WebBrowserView() = default;

    virtual void load(const std::string& url) = 0;
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
    // Pauses every audio and video element of the page.
    virtual void pauseMedia() = 0;
    // The sources found on the page, best first; an empty list hides them.
    virtual void showSources(const std::vector<std::string>& labels) = 0;
    // A line of status under the page (nothing found, a refused address).
    virtual void showStatus(const std::string& text) = 0;
    // A modal warning over the window.
    virtual void showAlert(const std::string& message, const std::string& detail) = 0;
    // The user agent the view sends.
    virtual std::string userAgent() const = 0;
    // The "Cookie" header value the page's cookies give for a request to
    // this URL, empty when none apply. Held in memory only.
    virtual std::string cookieHeader(const std::string& url) const = 0;
};

// The module's one entry: factories for its views. Made once per process.
class WebModule {
  public:
    virtual ~WebModule() = default;

    virtual std::unique_ptr<WebBrowserView> makeBrowserView(WebBrowserViewEvents events) = 0;
    // The guide window's page; none from a module without one.
    virtual std::unique_ptr<GuidePageView> makeGuidePageView(QWidget*) { return nullptr; }
};

}  // namespace mirl

// The symbol the loader looks up in the module.
extern "C" mirl::WebModule* mirlWebModule();
