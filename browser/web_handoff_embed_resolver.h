#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/player_web_browser.h"

namespace mirl {

// The playable sources behind the players a page embeds. An embedded
// address that is itself a media file or stream plays as it is, with the
// page as its referer; players of other sites are not resolved here.
class WebHandoffEmbedResolver {
  public:
    using Sources = std::vector<WebHandoffProbeSource>;

    WebHandoffEmbedResolver() = delete;

    // The completion runs later on the main queue, never inside this call.
    static void resolve(const std::vector<std::string>& embedURLs, const std::string& pageReferer,
                        const std::string& userAgent, std::function<void(Sources)> completion);
};

}  // namespace mirl
