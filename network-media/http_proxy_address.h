#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// The proxy setting as the user types it: "host:port" or
// "http://host:port", with an optional "user:password@" before the host and
// an optional "/" after the port. Both the media layer and our HTTP layer
// read the proxy from "http_proxy", and the media layer takes it only with
// its "http://" prefix, so the setting is written there in that one form.
class HttpProxyAddress {
  public:
    // The value for "http_proxy"; none when the text names no proxy, with
    // `reason` (when given) set to the user's text saying why. White space
    // around the text is ignored; an empty text names no proxy.
    static std::optional<std::string> environmentValue(std::string_view setting,
                                                       std::string* reason = nullptr);
};

}  // namespace mirl
