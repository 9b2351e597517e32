#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mirl {

// A waiter's time limit in seconds as a main-queue delay; a negative or
// not-a-number limit is none at all, an enormous one saturates.
inline std::chrono::nanoseconds encryptedMediaWaitTimeout(double seconds) {
    if (!(seconds > 0)) return std::chrono::nanoseconds(0);
    const double nanoseconds =
        std::min(seconds * 1e9, static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2));
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(nanoseconds)));
}

}  // namespace mirl
