#pragma once

#include <exception>

namespace mirl {

// Thrown when an operation stops because its cancellation token was set.
// Callers treat it as "the user stopped it", never as a failure to report.
class CancellationError : public std::exception {
  public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

}  // namespace mirl
