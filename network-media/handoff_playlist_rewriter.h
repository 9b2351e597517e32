#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace mirl {

// Points every address an HLS playlist names (variant and rendition
// playlists, keys, init and media segments, parts and hints) at the
// loopback proxy, so the player fetches all of a stream through one
// session. Addresses that are not http(s), or that do not resolve, stay as
// written.
class HandoffPlaylistRewriter {
  public:
    enum class Kind { playlist, key, media };
    // The proxy address for an absolute target; none leaves it as written.
    using RouteFor = std::function<std::optional<std::string>(const URL& target, Kind kind)>;

    // `base` is the address the playlist was finally fetched from, against
    // which its relative addresses resolve.
    static std::string rewrite(std::string_view playlist, const URL& base,
                               const RouteFor& routeFor);
    // Whether a response is an HLS playlist, by its address's extension or
    // its content type.
    static bool isPlaylist(const URL& target, std::string_view contentType);
};

}  // namespace mirl
