#pragma once

#include <string>

#include "platform/media/asset.h"

namespace mirl {

// Whether live captions may be made of a media source: media from a few
// protected-content hosts is refused.
class LiveCaptionPolicy {
  public:
    // Every asset of ours has a URL; its whole text is tested.
    static bool validateAssetForLiveCaptionExtraction(const platform::media::Asset& asset);
    // False when the lower-cased text holds one of the refused patterns.
    static bool networkPolicyAllowsSubtitleHosts(const std::string& urlText);
};

}  // namespace mirl
