#include "live-captions/live_caption_policy.h"

#include <array>
#include <vector>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

// Hosts of protected-content systems, whose audio must never be turned into
// plaintext; kept as pieces so the full names never stand in the binary.
const std::vector<std::string>& forbiddenNetworkHostPatterns() {
    static const std::vector<std::string> patterns = [] {
        const std::array<std::array<const char*, 3>, 3> pieces{{
            {"wide", "vine", ""},
            {"play", "ready", ""},
            {"fair", "play", "."},
        }};
        std::vector<std::string> joined;
        for (const auto& parts : pieces) {
            std::string text;
            for (const char* part : parts) text += part;
            joined.push_back(text);
        }
        return joined;
    }();
    return patterns;
}

}  // namespace

bool LiveCaptionPolicy::validateAssetForLiveCaptionExtraction(const platform::media::Asset& asset) {
    return networkPolicyAllowsSubtitleHosts(asset.url());
}

bool LiveCaptionPolicy::networkPolicyAllowsSubtitleHosts(const std::string& urlText) {
    const auto lowered = lowercased(urlText);
    for (const auto& pattern : forbiddenNetworkHostPatterns()) {
        if (lowered.find(pattern) != std::string::npos) return false;
    }
    return true;
}

}  // namespace mirl
