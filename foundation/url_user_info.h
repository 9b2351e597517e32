#pragma once

#include <string>

#include "foundation/url.h"

namespace mirl {

// The URL text without its user name and password: what the program keeps,
// shows and publishes of an address that was typed with them.
inline std::string withoutUserInfo(const std::string& url) {
    const std::optional<URL> parsed = URL::parse(url);
    if (!parsed || (!parsed->user() && !parsed->password())) return url;
    const std::size_t authority = url.find("//");
    if (authority == std::string::npos) return url;
    const std::size_t start = authority + 2;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

}  // namespace mirl
