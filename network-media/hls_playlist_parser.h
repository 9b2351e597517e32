#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/url.h"
#include "network-media/hls_plan.h"

namespace mirl {

// Reads the parts of HLS playlists that saving needs.
class HLSPlaylistParser {
  public:
    struct Variant {
        std::string url;
        std::uint64_t bandwidth = 0;
    };
    struct Parsed {
        // A multivariant playlist has variants and no segments.
        std::vector<Variant> variants;
        std::vector<HLSSegment> segments;
        std::optional<HLSSegment> initSegment;
        bool ended = false;
    };

    // Addresses are resolved against `base`. Throws HLSError: notAPlaylist
    // without the #EXTM3U line, unsupportedEncryption for a key method
    // other than NONE and AES-128.
    static Parsed parse(std::string_view text, const URL& base);
    // The plan of a media playlist; throws HLSError liveStream without
    // #EXT-X-ENDLIST, emptyPlaylist without segments.
    static HLSPlan plan(const Parsed& media, std::string mediaURL);

  private:
    static Parsed parseLines(std::string_view text, const URL& base);
};

}  // namespace mirl
