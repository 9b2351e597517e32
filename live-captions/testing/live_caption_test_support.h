#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "live-captions/live_caption_provider.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"

namespace mirl::testing {

// Turns the main queue until a provider's completion has run, within a
// generous bound; returns its outcome (none when it never came).
template <typename T>
std::optional<platform::dispatch::Outcome<T>> awaitOutcome(
    const std::function<void(LiveCaptionCompletion<T>)>& start) {
    std::optional<platform::dispatch::Outcome<T>> result;
    start([&](platform::dispatch::Outcome<T> outcome) { result.emplace(std::move(outcome)); });
    platform::dispatch::RunLoop::runUntil([&] { return result.has_value(); },
                                          std::chrono::seconds(60));
    return result;
}

// The error of a failed outcome rethrown as E; none when it succeeded or
// failed otherwise.
template <typename E, typename T>
std::optional<E> failureOf(platform::dispatch::Outcome<T>& outcome) {
    if (outcome.succeeded()) return std::nullopt;
    try {
        std::rethrow_exception(outcome.error());
    } catch (const E& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace mirl::testing
