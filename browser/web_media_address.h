#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace mirl {

// What the browser accepts as the address of a page's media: text from the
// page is untrusted, so only bounded http and https addresses pass.
class WebMediaAddress {
  public:
    WebMediaAddress() = delete;

    static constexpr std::size_t maximumLength = 8192;

    // The compacted text as an http or https URL with a host, else none.
    static std::optional<URL> playableURL(std::string_view text);
    // A short name of the media kind the address's extension names ("HLS",
    // "DASH", "MP4", …), none when the extension is not a media one.
    static std::optional<std::string> kindLabel(const URL& url);
};

}  // namespace mirl
