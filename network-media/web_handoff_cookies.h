#pragma once

#include <map>
#include <optional>
#include <string>

namespace mirl {

// The cookies of the page a browser handed media over from. They go only
// with the proxy's requests of a session started with that page as its
// Referer, and only to the origin (scheme, host, port) of the media handed
// over: a playlist naming another host never gets them. Held in memory;
// the newest hand-off replaces the one before. Thread-safe.
class WebHandoffCookies {
  public:
    using Headers = std::map<std::string, std::string>;

    WebHandoffCookies() = delete;

    // An empty cookie header, or one that could break its line, clears.
    static void set(const std::string& referer, const std::string& mediaURL,
                    const std::string& cookieHeader);
    static void clear();
    // The "Cookie" value for a request of a session with these headers.
    static std::optional<std::string> cookieFor(const Headers& sessionHeaders,
                                                const std::string& targetURL);
};

}  // namespace mirl
