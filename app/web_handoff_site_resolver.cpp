/*
 * Tells whether a URL points at a Bilibili video, first by its host and then by a video ID found
 * in it.
 */
#include "app/web_handoff_site_resolver.h"

#include <array>
#include <cctype>
#include <string_view>

#include "app/bilibili_resolver.h"

namespace mirl {

bool WebHandoffSiteResolver::isBilibiliHost(const std::string& host) {
    static constexpr std::array<std::string_view, 2> domains = {"bilibili.com", "bilibili.tv"};
    std::string lower = host;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view domain : domains) {
        if (lower == domain) return true;
        if (lower.size() > domain.size() && lower.ends_with(domain) &&
            lower[lower.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

bool WebHandoffSiteResolver::isBilibiliVideoURL(const URL& url) {
    if (!url.host() || !isBilibiliHost(*url.host())) return false;
    return BilibiliResolver::extractBVID(url) || BilibiliResolver::extractAID(url);
}

}  // namespace mirl
