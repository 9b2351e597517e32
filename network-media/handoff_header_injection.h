#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace mirl {

// The web page headers that a player's own side requests (those its live
// captions make) carry. Each player activates and deactivates only its own
// set, so one window stopping never strips another's requests of their
// headers. Thread-safe.
class HandoffHeaderInjection {
  public:
    using Owner = std::uint64_t;
    using Headers = std::map<std::string, std::string>;

    // A key no other owner in this process has.
    static Owner makeOwner();
    // Replaces the owner's set.
    static void activate(Owner owner, Headers headers);
    // Empties the owner's set; other owners keep theirs.
    static void deactivate(Owner owner);
    // What an http(s) request made for the owner carries; empty when none.
    static Headers headers(Owner owner);
};

}  // namespace mirl
