#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// Which requests of a page are media worth handing to a player: HLS and
// DASH manifests and media files, told by the path's extension, or any
// request the engine itself made for an audio or video element.
class WebMediaRequestRules {
  public:
    WebMediaRequestRules() = delete;

    // "hls", "dash", "video", "audio" or "media" (an element's request of
    // another extension); none for everything else.
    static std::optional<std::string> kindOf(std::string_view path, bool madeForMediaElement);
};

}  // namespace mirl
