/*
 * Passes the players' browser requests on to the site resolver, the URL window and the browser
 * window, keeping no state between calls.
 */
#include "app/app_web_browser.h"

#include "app/open_url_window_controller.h"
#include "browser/web_browser_window_controller.h"
#include "browser/web_handoff_site_resolver.h"
#include "foundation/url.h"

namespace mirl {

void AppWebBrowser::resolve(const MediaURL& pageURL, const std::string& userAgent,
                            std::function<void(Sources)> completion) {
    WebHandoffSiteResolver::resolve(pageURL.url(), userAgent, std::move(completion));
}

bool AppWebBrowser::isLikelyDirectMedia(const MediaURL& url) const {
    // The parsed URL can be missing, so that test comes first and the dereference is reached only
    // when there is one.
    const auto& parsed = url.url();
    // What does not parse is no page the browser could show either.
    return !parsed || OpenURLWindowController::isLikelyDirectMedia(*parsed);
}

void AppWebBrowser::openBrowserWindow(const MediaURL& url, PlayerCore& player) {
    WebBrowserWindowController::open(url, player);
}

}  // namespace mirl
