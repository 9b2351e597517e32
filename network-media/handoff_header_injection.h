#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace mirl {

// The web page headers that a player's own side requests (those its live
// captions make) carry. Each player activates and deactivates only its own
// set, so one window stopping never strips another's requests of their
// headers. A set goes only to the origin of the media it was handed over
// with (scheme, host and port) and to the origins that media's playlists
// name, so a page's cookies never reach an unrelated host. Thread-safe.
class HandoffHeaderInjection {
  public:
    using Owner = std::uint64_t;
    using Headers = std::map<std::string, std::string>;

    // A key no other owner in this process has.
    static Owner makeOwner();
    // Replaces the owner's set; it goes to mediaURL's origin. A mediaURL
    // that is not http(s) lets the set go nowhere.
    static void activate(Owner owner, Headers headers, const std::string& mediaURL);
    // A URL one of the media's playlists names: its origin receives the
    // owner's set too, until the next activate or deactivate.
    static void extendTo(Owner owner, const std::string& namedURL);
    // Empties the owner's set; other owners keep theirs.
    static void deactivate(Owner owner);
    // True when url's scheme is exactly "http" or "https", the owner's set
    // is not empty and url lies in its scope.
    static bool hasHeaders(Owner owner, const std::string& url);
    // What a request for url made for the owner carries: the owner's set
    // when hasHeaders(owner, url), otherwise nothing.
    static Headers headersForRequest(Owner owner, const std::string& url);
};

}  // namespace mirl
