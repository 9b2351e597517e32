#pragma once

#include <string>

#include "foundation/url.h"

namespace mirl {

// Which web addresses the page resolvers know by their site.
class WebHandoffSiteResolver {
  public:
    WebHandoffSiteResolver() = delete;

    // One of the two main domains of the video site with its own resolver,
    // or a subdomain of either.
    static bool isBilibiliHost(const std::string& host);
    // A page of that site that carries a video identifier.
    static bool isBilibiliVideoURL(const URL& url);
};

}  // namespace mirl
