#include "platform/media/playback_activity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;

// Background work waits while playback settles, and never longer than it
// must: not past the settling, the limit or its own abort.
TEST(PlaybackActivityTest, WaitsWhilePlaybackSettles) {
    auto starting = std::make_unique<PlaybackActivity::Mark>();
    starting->set(true);
    starting->set(true);  // counted once
    EXPECT_TRUE(PlaybackActivity::isSettling());

    std::thread settles([&] {
        std::this_thread::sleep_for(50ms);
        starting->set(false);
    });
    PlaybackActivity::waitUntilSettled(std::chrono::hours(1), {});
    settles.join();
    EXPECT_FALSE(PlaybackActivity::isSettling());

    PlaybackActivity::Mark stuck;
    stuck.set(true);
    PlaybackActivity::waitUntilSettled(10ms, {});
    std::atomic<bool> aborted{false};
    std::thread aborts([&] {
        std::this_thread::sleep_for(50ms);
        aborted = true;
    });
    PlaybackActivity::waitUntilSettled(std::chrono::hours(1), [&] { return aborted.load(); });
    aborts.join();
    EXPECT_TRUE(PlaybackActivity::isSettling());

    // A pipeline that goes while settling stops counting.
    starting->set(true);
    starting.reset();
    stuck.set(false);
    EXPECT_FALSE(PlaybackActivity::isSettling());
}

}  // namespace
}  // namespace mirl::platform::media
