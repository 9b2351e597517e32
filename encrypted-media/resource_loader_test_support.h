#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/background_tasks.h"
#include "platform/media/asset.h"
#include "platform/media/media_error.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/media/resource_loader_delegate.h"
#include "platform/media/resource_loading_request.h"
#include "platform/media/testing/recording_video_sink.h"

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

inline std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                       std::size_t to) {
    to = std::min(to, bytes.size());
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

inline std::shared_ptr<ResourceLoadingRequest> dataRequest(std::int64_t offset, std::int64_t length,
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

// Plays `asset` on a silent player as far as the media layer goes: it
// must become ready, land an exact seek to `seconds` and show frames while
// playing on past it. Returns where the seek landed (wrap the call in
// ASSERT_NO_FATAL_FAILURE).
inline void playAndSeek(const std::shared_ptr<platform::media::Asset>& asset, double seconds,
                        double* landedAt = nullptr) {
    using platform::media::MediaTime;
    using platform::media::Player;
    using platform::media::PlayerAudio;
    using platform::media::PlayerItem;
    using platform::media::PlayerItemStatus;
    auto sink = std::make_shared<platform::media::testing::RecordingVideoSink>();
    Player player{PlayerAudio::null};
    player.addVideoSink(sink);
    auto item = PlayerItem::make(asset);
    player.replaceCurrentItem(item);
    ASSERT_TRUE(waitUntil([&] { return item->status() != PlayerItemStatus::unknown; }));
    ASSERT_EQ(item->status(), PlayerItemStatus::readyToPlay);

    std::promise<bool> landed;
    const auto exact = MediaTime::fromSeconds(0);
    player.seek(MediaTime::fromSeconds(seconds), exact, exact,
                [&](bool finished) { landed.set_value(finished); });
    auto future = landed.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(future.get());
    if (landedAt) *landedAt = player.currentTime().seconds();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > seconds + 0.2; }));
    EXPECT_GT(sink->count(), 0);
    player.replaceCurrentItem(nullptr);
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
