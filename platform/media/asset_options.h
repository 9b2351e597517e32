#pragma once
// Options of an asset, applied before anything reaches the network.
#include <map>
#include <optional>
#include <string>

namespace mirl::platform::media {

struct AssetOptions {
    // Sent as User-Agent (an empty value is sent as an empty header).
    std::optional<std::string> userAgent;
    // Forces the demuxer: "video/mp2t" reads the bytes as MPEG-TS whatever
    // the URL's extension says.
    std::optional<std::string> overrideMIMEType;
    // Extra request headers of HTTP(S) sources.
    std::map<std::string, std::string> httpHeaders;
    // How long a network or resource-loader read may stall before the
    // source fails, in seconds.
    double stallTimeoutSeconds = 20;
    // How long opening a network source may take, from its request to its
    // streams, in seconds.
    double loadTimeoutSeconds = 20;
};

// What an asset sends as User-Agent when its options name none.
std::string defaultUserAgent();

}  // namespace mirl::platform::media
