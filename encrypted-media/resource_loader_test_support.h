#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/background_tasks.h"
#include "platform/media/media_error.h"
#include "platform/media/resource_loader_delegate.h"
#include "platform/media/resource_loading_request.h"

namespace mirl::testing {

using namespace std::chrono_literals;
using platform::media::MediaError;
using platform::media::ResourceLoaderDelegate;
using platform::media::ResourceLoadingRequest;

template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return predicate();
}

inline std::shared_ptr<ResourceLoadingRequest> dataRequest(std::int64_t offset,
                                                           std::int64_t length,
                                                           bool toEnd = false) {
    return std::make_shared<ResourceLoadingRequest>(
        false, ResourceLoadingRequest::DataRequest{offset, length, toEnd});
}

// What the media layer would see of one request.
struct Answer {
    bool accepted = false;
    bool finished = false;
    std::optional<MediaError> error;
    std::optional<ResourceLoadingRequest::ContentInformation> information;
    std::vector<std::uint8_t> bytes;
};

// Collects the bytes of an accepted request until it finishes (bounded).
inline Answer collect(const std::shared_ptr<ResourceLoadingRequest>& request) {
    Answer answer;
    answer.accepted = true;
    std::int64_t offset = request->dataRequest() ? request->dataRequest()->requestedOffset : 0;
    std::uint8_t buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool done = request->isFinished();
        const size_t n = request->take(offset, buffer, sizeof buffer, 20ms);
        answer.bytes.insert(answer.bytes.end(), buffer, buffer + n);
        offset += static_cast<std::int64_t>(n);
        if (done && n == 0) break;
    }
    answer.finished = request->isFinished();
    answer.error = request->error();
    answer.information = request->contentInformation();
    return answer;
}

// Hands the request to the loader as the media layer would and waits for
// the answer.
inline Answer serve(ResourceLoaderDelegate& loader,
                    const std::shared_ptr<ResourceLoadingRequest>& request) {
    if (!loader.shouldWaitForLoadingOfRequestedResource(request)) return {};
    return collect(request);
}

// Occupies every shared worker, so that work items submitted meanwhile
// cannot start before release(): lets a test act between a request's
// acceptance and its processing without relying on timing.
class WorkerBlocker {
  public:
    WorkerBlocker() {
        const auto count = platform::dispatch::BackgroundTasks::workerCount();
        for (std::size_t i = 0; i < count; ++i) {
            platform::dispatch::BackgroundTasks::run([state = state_] {
                std::unique_lock lock(state->mutex);
                ++state->parked;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            });
        }
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, 10s, [&] { return state_->parked == count; });
    }
    ~WorkerBlocker() { release(); }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t parked = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace mirl::testing
