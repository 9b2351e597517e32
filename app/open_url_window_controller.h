#pragma once

#include "foundation/url.h"

namespace mirl {

// The rule that tells what a player opens directly (streams, media files)
// from web pages, which go through the page resolvers.
class OpenURLWindowController {
  public:
    OpenURLWindowController() = delete;

    static bool isLikelyDirectMedia(const URL& url);
};

}  // namespace mirl
