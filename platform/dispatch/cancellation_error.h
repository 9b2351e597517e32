#pragma once

#include <stdexcept>
#include <string>

namespace mirl::platform::dispatch {

// Thrown by long work that stopped because its CancelToken was cancelled, so
// callers can tell a cancelled task from one that failed.
class CancellationError : public std::exception {
  public:
    const char* what() const noexcept override { return "The task was cancelled."; }
    std::string description() const { return what(); }
    bool operator==(const CancellationError&) const { return true; }
};

}  // namespace mirl::platform::dispatch
