#pragma once
// Polls a condition that the layer's threads make true.
#include <chrono>
#include <thread>

namespace mirl::platform::media::testing {

// True as soon as the predicate holds; false when the timeout passed first.
template <typename Predicate>
bool waitUntil(Predicate predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

}  // namespace mirl::platform::media::testing
