#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace mirl {

// The address forms of the one video site whose pages have a resolver of
// their own: its two video identifiers and its short links.
class BilibiliResolver {
  public:
    BilibiliResolver() = delete;

    // "BV" and ten letters or digits, anywhere in the path or query.
    static std::optional<std::string> extractBVID(const URL& url);
    // "av" and digits as a path component, or an "aid" query item.
    static std::optional<std::string> extractAID(const URL& url);
    // The host is one of the site's short-link domains or below one.
    static bool isShortLink(const URL& url);
    // The host, in any letter case, is one of the domains or below one.
    static bool isWithinDomains(const std::string& host, std::span<const std::string_view> domains);
};

}  // namespace mirl
