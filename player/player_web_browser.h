#pragma once
// What a player asks of the web browser side: the playable sources of a web
// page, whether a URL is plain media rather than a page, and the browser
// window for pages nothing could be found on. The browser implements it;
// tests use a recording fake. Main thread only.

#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"

namespace mirl {

class PlayerCore;

// One playable source found on a page.
struct WebHandoffProbeSource {
    std::string id;
    std::string url;
    // The separate audio of a video-only stream.
    std::optional<std::string> audioURL;
    // Shown to the user.
    std::string label;
    std::int64_t score = 0;
    std::optional<std::string> referer;
    bool operator==(const WebHandoffProbeSource&) const = default;
};

namespace WebHandoffPlayPolicy {

// A page with exactly one source plays it without asking.
inline std::optional<WebHandoffProbeSource> autoHandoffSource(
    const std::vector<WebHandoffProbeSource>& sources) {
    if (sources.size() != 1) return std::nullopt;
    return sources.front();
}

inline bool isProgressiveMP4Source(const WebHandoffProbeSource& source) {
    if (source.audioURL) return false;
    std::string label;
    for (char c : source.label)
        label += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label.find("MP4") != std::string::npos;
}

}  // namespace WebHandoffPlayPolicy

class PlayerWebBrowser {
  public:
    using Sources = std::vector<WebHandoffProbeSource>;

    virtual ~PlayerWebBrowser() = default;

    // The sources of a page of a supported video site, else an empty list;
    // the completion runs on the main queue.
    virtual void resolve(const MediaURL& pageURL, const std::string& userAgent,
                         std::function<void(Sources)> completion) = 0;
    // The site resolver kept a diagnostics record of its last resolution.
    virtual bool hasLastResolverDiagnostics() const = 0;
    // Stream schemes, file or data URLs and media file extensions are
    // direct media, not web pages (the Open URL panel's own test).
    virtual bool isLikelyDirectMedia(const MediaURL& url) const = 0;
    // Creates a browser window on the page with the player as its target,
    // shows it and makes it key and front.
    virtual void openBrowserWindow(const MediaURL& url, PlayerCore& player) = 0;
};

}  // namespace mirl
