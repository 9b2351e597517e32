#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/url.h"
#include "player/player_web_browser.h"

namespace mirl {

// Turns what the page's collector reported into the list of sources a
// player can be handed.
//
// The probe is a JSON object. "sources" lists the media found on the page,
// each an object with "url" and optionally "audioUrl", "label", "score",
// "referer" and "id"; "embedUrls" lists the addresses of embedded players.
// Everything in it comes from the page and is checked before use.
class WebHandoffProbeParser {
  public:
    using Sources = std::vector<WebHandoffProbeSource>;
    using Probe = nlohmann::json;

    static constexpr std::size_t maximumSources = 64;
    static constexpr std::size_t maximumLabelLength = 120;

    WebHandoffProbeParser() = delete;

    // The probe's own sources with http or https addresses, highest score
    // first (ties keep the page's order), each address once.
    static Sources sources(const Probe& probe);
    // The first list, then each source of the second whose addresses the
    // result does not hold yet.
    static Sources mergeSources(const Sources& first, const Sources& second);

    // Gathers the probe's, the site resolver's and the embed resolver's
    // sources, one after the other, and merges them with the site's first.
    // Main thread only; the completion runs on the main queue.
    static void composePlayableSources(const Probe& probe, const std::optional<URL>& pageURL,
                                       const std::string& pageReferer, const std::string& userAgent,
                                       std::function<void(Sources)> completion);
};

}  // namespace mirl
