#pragma once

#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace mirl::platform::dispatch {

// What a background task produced: its value, or the exception it threw.
// value() rethrows that exception, so the main-queue side handles failure
// with the same try/catch it would use for a synchronous call. Work that
// returns nothing produces an Outcome<std::monostate>.
template <typename T>
class Outcome {
  public:
    static Outcome success(T value) {
        Outcome outcome;
        outcome.value_.emplace(std::move(value));
        return outcome;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome outcome;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool succeeded() const { return value_.has_value(); }
    std::exception_ptr error() const { return error_; }

    T& value() & {
        if (!value_) std::rethrow_exception(error_);
        return *value_;
    }
    T&& value() && {
        if (!value_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

  private:
    Outcome() = default;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace mirl::platform::dispatch
