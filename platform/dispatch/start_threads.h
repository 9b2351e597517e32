#pragma once

#include <cstddef>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace mirl::platform::dispatch {

// Starts threads running `body(i)` for i below `count`, as many as the
// system gives: the first that cannot be had ends the starting, and its
// error is returned. A pool short of threads then works with those it has,
// instead of unwinding its constructor past running threads (destroying a
// running std::thread ends the process). Any thread.
template <typename Body>
std::optional<std::system_error> startThreads(std::vector<std::thread>& threads, std::size_t count,
                                              const Body& body) {
    threads.reserve(threads.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back([body, i] { body(i); });
        } catch (const std::system_error& error) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace mirl::platform::dispatch
