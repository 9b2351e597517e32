#pragma once

#include <exception>

namespace mirl {

// Thrown when an operation stops because its cancellation token was set.
// Callers treat it as "the user stopped it", never as a failure to report.
class CancellationError : public std::exception {
  public:
    const char* what() const noexcept override { return "The operation was cancelled."; }

    // Whether `error` holds a CancellationError (false for no error at all).
    static bool isCancellation(const std::exception_ptr& error) {
        if (!error) return false;
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

}  // namespace mirl
