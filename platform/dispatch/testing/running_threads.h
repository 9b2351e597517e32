#pragma once

#include <cstddef>
#include <filesystem>

namespace mirl::platform::dispatch::testing {

// The threads of this process that have not ended yet, the calling one
// included. A thread leaves the count as it ends, joined or not: a count
// back where it was says that every thread started since has ended.
inline std::size_t runningThreads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace mirl::platform::dispatch::testing
