#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/url.h"
#include "player/player_web_browser.h"

namespace mirl {

// Which web addresses the page resolvers know by their site, and the
// sources such a site's own interface would give for a page.
class WebHandoffSiteResolver {
  public:
    using Sources = std::vector<WebHandoffProbeSource>;

    WebHandoffSiteResolver() = delete;

    // One of the two main domains of the video site with its own resolver,
    // or a subdomain of either.
    static bool isBilibiliHost(const std::string& host);
    // A page of that site that carries a video identifier.
    static bool isBilibiliVideoURL(const URL& url);

    // The site's own interface is not reachable from here, so every page
    // answers an empty list; the page's collected media still plays. The
    // completion runs later on the main queue, never inside this call.
    static void resolve(const std::optional<URL>& pageURL, const std::string& userAgent,
                        std::function<void(Sources)> completion);
};

}  // namespace mirl
