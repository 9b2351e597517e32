#pragma once

#include <cstdint>

namespace mirl {

// The generation of a player's newest open request. A web-page resolution or
// a password prompt started by an older request finds itself stale when it
// finishes and does nothing. Main thread only.
struct LatestWebResolveRequest {
    std::uint64_t current = 0;

    // Wraps around instead of overflowing.
    std::uint64_t begin() { return ++current; }
    bool isCurrent(std::uint64_t generation) const { return generation == current; }
};

}  // namespace mirl
