#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mirl {

// What live captions need of the web hand-off to read handed-off media
// themselves: the original URL behind a loopback proxy URL, and the page's
// request headers. The application installs the network-media side;
// without it there is no hand-off. Thread-safe.
class LiveCaptionHandoff {
  public:
    using Headers = std::map<std::string, std::string>;

    virtual ~LiveCaptionHandoff() = default;
    // The upstream URL a loopback proxy URL fetches; none for any other.
    virtual std::optional<std::string> originalURL(const std::string& loopbackURL) = 0;
    // The hand-off headers a request for `url` may carry: only for an
    // http(s) URL of the handed-off media's own origin, never for hosts a
    // remote playlist names.
    virtual Headers headersForRequest(const std::string& url) = 0;

    static void install(std::shared_ptr<LiveCaptionHandoff> handoff);
    static std::shared_ptr<LiveCaptionHandoff> current();
    // current()'s answers, or nothing without one.
    static std::optional<std::string> originalURLFor(const std::string& loopbackURL);
    static Headers headersFor(const std::string& url);
};

}  // namespace mirl
