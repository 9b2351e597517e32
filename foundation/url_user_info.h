#pragma once

#include <string>

#include "foundation/url.h"

namespace mirl {

// Cuts "user:password@" out of the authority of URL-shaped text, whether or
// not the rest of it parses: for text that is shown or written out and must
// never carry a password, even when it is malformed.
inline std::string withoutAuthorityUserInfo(const std::string& text) {
    const std::size_t authority = text.find("//");
    if (authority == std::string::npos) return text;
    const std::size_t start = authority + 2;
    const std::size_t end = text.find_first_of("/?#", start);
    const std::size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
    if (at == std::string::npos || at < start) return text;
    return text.substr(0, start) + text.substr(at + 1);
}

// The URL text without its user name and password: what the program keeps,
// shows and publishes of an address that was typed with them. Text that does
// not parse, or names no user, comes back as it was.
inline std::string withoutUserInfo(const std::string& url) {
    const std::optional<URL> parsed = URL::parse(url);
    if (!parsed || (!parsed->user() && !parsed->password())) return url;
    return withoutAuthorityUserInfo(url);
}

}  // namespace mirl
