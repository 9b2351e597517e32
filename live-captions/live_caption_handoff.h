#pragma once

#include <memory>
#include <optional>
#include <string>

namespace mirl {

// What live captions need of the web hand-off to read handed-off media
// themselves: the original URL behind a loopback proxy URL. (The page's
// headers come with the asset the player hands over.) The application
// installs the network-media side; without it there is no hand-off.
// Thread-safe.
class LiveCaptionHandoff {
  public:
    virtual ~LiveCaptionHandoff() = default;
    // The upstream URL a loopback proxy URL fetches; none for any other.
    virtual std::optional<std::string> originalURL(const std::string& loopbackURL) = 0;

    static void install(std::shared_ptr<LiveCaptionHandoff> handoff);
    static std::shared_ptr<LiveCaptionHandoff> current();
    // current()'s answer, or none without one.
    static std::optional<std::string> originalURLFor(const std::string& loopbackURL);
};

}  // namespace mirl
