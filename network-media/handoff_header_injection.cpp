/*
 * Keeps request headers per owner and hands them out only for URLs whose origin was granted to
 * that owner. activate stores the headers with the media URL's origin, extendTo grants more
 * origins, and lookups match against them until deactivate drops the set. All owners share one map
 * behind a mutex.
 */
#include "network-media/handoff_header_injection.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

#include "foundation/url.h"

namespace mirl {

namespace {

struct ScopedSet {
    HandoffHeaderInjection::Headers headers;
    std::set<std::string> origins;
};

std::mutex mutex;
std::map<HandoffHeaderInjection::Owner, ScopedSet> sets;
std::atomic<HandoffHeaderInjection::Owner> lastOwner{0};

// "scheme://host:port" with the scheme's default port filled in, so
// "https://a.example/" and "https://a.example:443/" share one origin while
// another port of the same host does not; none for anything but a
// lower-case http or https URL with a host.
std::optional<std::string> originOf(const std::string& text) {
    if (!text.starts_with("http://") && !text.starts_with("https://")) return std::nullopt;
    const auto url = URL::parse(text);
    if (!url || !url->host() || url->host()->empty()) return std::nullopt;
    const int port = url->port().value_or(url->scheme() == "https" ? 443 : 80);
    std::string host = *url->host();
    // Host names ignore case, so "A.Example" and "a.example" must give one origin. The unsigned
    // cast is needed because tolower is undefined for negative char values.
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url->scheme() + "://" + host + ":" + std::to_string(port);
}

}  // namespace

// The atomic increment gives concurrent callers different owners, starting at 1.
HandoffHeaderInjection::Owner HandoffHeaderInjection::makeOwner() { return ++lastOwner; }

void HandoffHeaderInjection::activate(Owner owner, Headers headers, const std::string& mediaURL) {
    ScopedSet set{std::move(headers), {}};
    // Without a usable origin the headers are still stored, but match no URL until extendTo adds
    // one.
    if (const auto origin = originOf(mediaURL)) set.origins.insert(*origin);
    std::lock_guard lock(mutex);
    // Replaces the owner's whole set, including origins that extendTo had added.
    sets[owner] = std::move(set);
}

void HandoffHeaderInjection::extendTo(Owner owner, const std::string& namedURL) {
    const auto origin = originOf(namedURL);
    if (!origin) return;
    std::lock_guard lock(mutex);
    // An unknown owner is ignored, so a late call after deactivate does not revive its set.
    if (const auto found = sets.find(owner); found != sets.end())
        found->second.origins.insert(*origin);
}

void HandoffHeaderInjection::deactivate(Owner owner) {
    std::lock_guard lock(mutex);
    sets.erase(owner);
}

bool HandoffHeaderInjection::hasHeaders(Owner owner, const std::string& url) {
    const auto origin = originOf(url);
    if (!origin) return false;
    std::lock_guard lock(mutex);
    const auto found = sets.find(owner);
    return found != sets.end() && !found->second.headers.empty() &&
           found->second.origins.contains(*origin);
}

HandoffHeaderInjection::Headers HandoffHeaderInjection::headersForRequest(Owner owner,
                                                                          const std::string& url) {
    const auto origin = originOf(url);
    if (!origin) return {};
    std::lock_guard lock(mutex);
    const auto found = sets.find(owner);
    if (found == sets.end() || !found->second.origins.contains(*origin)) return {};
    // Copied while the lock is held, so the result outlives a later deactivate.
    return found->second.headers;
}

}  // namespace mirl
