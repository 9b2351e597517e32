/*
 * Recognises the video site's pages by leaving host matching and identifier parsing to
 * BilibiliResolver, and answers resolve with an empty source list posted to the main queue.
 */
#include "browser/web_handoff_site_resolver.h"

#include <array>
#include <string_view>

#include "browser/bilibili_resolver.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

bool WebHandoffSiteResolver::isBilibiliHost(const std::string& host) {
    static constexpr std::array<std::string_view, 2> domains = {"bilibili.com", "bilibili.tv"};
    return BilibiliResolver::isWithinDomains(host, domains);
}

bool WebHandoffSiteResolver::isBilibiliVideoURL(const URL& url) {
    // The host is tested before any identifier is looked for, so "BV1xx411c7mD" in a file name or
    // in another site's path does not count.
    if (!url.host() || !isBilibiliHost(*url.host())) return false;
    return BilibiliResolver::extractBVID(url) || BilibiliResolver::extractAID(url);
}

void WebHandoffSiteResolver::resolve(const std::optional<URL>&, const std::string&,
                                     std::function<void(Sources)> completion) {
    platform::dispatch::MainQueue::post(
        [completion = std::move(completion)] { completion(Sources{}); });
}

}  // namespace mirl
