/*
 * Keeps the cookie header of one hand-off in process memory and gives it out only when both the
 * session's Referer and the target's origin match. Setting replaces or clears the single entry;
 * lookups compare against it under the same mutex.
 */
#include "network-media/web_handoff_cookies.h"

#include <mutex>

#include "foundation/url.h"

namespace mirl {

namespace {

struct Entry {
    std::string referer;
    std::string origin;
    std::string cookie;
};

// Guards entry, which is read and written only with this held.
std::mutex mutex;
std::optional<Entry> entry;

// Scheme, host and port: two URLs of one origin differ in nothing else.
std::optional<std::string> originWithPort(const std::string& url) {
    const auto parsed = URL::parse(url);
    if (!parsed || !parsed->host()) return std::nullopt;
    const auto origin = parsed->origin();
    if (!origin) return std::nullopt;
    const int defaultPort = parsed->scheme() == "https" ? 443 : 80;
    return *origin + ":" + std::to_string(parsed->port().value_or(defaultPort));
}

}  // namespace

void WebHandoffCookies::set(const std::string& referer, const std::string& mediaURL,
                            const std::string& cookieHeader) {
    const auto origin = originWithPort(mediaURL);
    std::lock_guard lock(mutex);
    // The length 3 is given because the set itself contains a NUL, which would otherwise end it.
    // Refused input also drops the earlier entry, so old cookies do not outlive a newer hand-off.
    if (!origin || referer.empty() || cookieHeader.empty() ||
        cookieHeader.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        entry.reset();
        return;
    }
    entry = Entry{referer, *origin, cookieHeader};
}

void WebHandoffCookies::clear() {
    std::lock_guard lock(mutex);
    entry.reset();
}

std::optional<std::string> WebHandoffCookies::cookieFor(const Headers& sessionHeaders,
                                                        const std::string& targetURL) {
    const auto referer = sessionHeaders.find("Referer");
    if (referer == sessionHeaders.end()) return std::nullopt;
    const auto origin = originWithPort(targetURL);
    std::lock_guard lock(mutex);
    // The Referer must match character for character; a target without a usable origin gets
    // nothing.
    if (!entry || !origin || entry->referer != referer->second || entry->origin != *origin) {
        return std::nullopt;
    }
    return entry->cookie;
}

}  // namespace mirl
