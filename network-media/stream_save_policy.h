#pragma once

#include <optional>
#include <string>

#include "foundation/url.h"
#include "network-media/stream_save_state.h"

namespace mirl {

// Whether the playing media can be saved as a stream, and under which name.
class StreamSavePolicy {
  public:
    // Unavailable without media, for a local file and for a DASH manifest
    // (neither save engine assembles one); ready otherwise, HLS included.
    static StreamSaveState state(const std::optional<std::string>& currentURL,
                                 bool isNetworkResource);
    // The URL text names an HLS playlist.
    static bool isHLSManifest(const std::string& url);
    // The URL's base name, or the title's when that is a generic playlist or
    // stream name; with the container extension when given, otherwise the
    // URL's own media extension or "mp4". Never empty, never a path.
    static std::string suggestedFilename(const URL& currentURL,
                                         const std::optional<std::string>& title,
                                         const std::optional<std::string>& containerExtension);

    static constexpr const char* defaultExtension = "mp4";
};

}  // namespace mirl
