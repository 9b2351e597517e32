#pragma once

// How the providers hand their answers back: always later, on the main
// queue, never inside the call that asked.

#include <exception>
#include <utility>

#include "live-captions/live_caption_provider.h"
#include "platform/dispatch/main_queue.h"

namespace mirl::live_caption_async {

template <typename T>
void succeed(LiveCaptionCompletion<T> done, T value) {
    platform::dispatch::MainQueue::post([done = std::move(done), value = std::move(value)]() {
        done(platform::dispatch::Outcome<T>::success(value));
    });
}

template <typename T>
void fail(LiveCaptionCompletion<T> done, std::exception_ptr error) {
    platform::dispatch::MainQueue::post([done = std::move(done), error]() {
        done(platform::dispatch::Outcome<T>::failure(error));
    });
}

// Runs `work` and answers with what it returns or throws.
template <typename T, typename Work>
void answer(LiveCaptionCompletion<T> done, Work&& work) {
    try {
        succeed<T>(std::move(done), work());
    } catch (...) {
        fail<T>(std::move(done), std::current_exception());
    }
}

inline void finished(LiveCaptionDone done) {
    if (done) platform::dispatch::MainQueue::post(std::move(done));
}

}  // namespace mirl::live_caption_async
