#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirl::RuntimeUtils {

// What a caught exception said: its type as the domain, code 0 and its text.
struct CaughtError {
    std::string domain;
    int64_t code = 0;
    std::string message;
};

// Runs the block; true when it finished. An exception it throws is caught,
// described in `error` and reported as false.
bool catchException(const std::function<void()>& block, std::optional<CaughtError>& error);

// Runs the block and swallows any exception it throws; true when it
// finished without one.
bool silenced(const std::function<void()>& block);

// An edit distance over Unicode scalars (each text ends at its first zero
// scalar): insertions and deletions cost 1, substitutions 4, so the result
// is n + m - 2 * (length of the longest common subsequence).
uint32_t levDistance(std::string_view a, std::string_view b);

}  // namespace mirl::RuntimeUtils
