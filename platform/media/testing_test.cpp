// The shared test doubles behave like the layer where their users rely on it.
#include <gtest/gtest.h>

#include "platform/media/testing/fake_player.h"
#include "platform/media/testing/player_item_driver.h"

namespace mirl::platform::media {
namespace {

using testing::FakePlayer;

// Three seeks, to 1, 2 and 3 seconds, are issued before any completes. The first two must report
// false and the last true, in the order they were issued.
TEST(FakePlayerTest, SupersededSeeksFinishUnfinishedAndTimeFollowsTheLanding) {
    FakePlayer player;
    std::vector<std::pair<int, bool>> done;
    for (int i = 0; i < 3; ++i)
        player.seek(MediaTime::fromSeconds(i + 1.0), MediaTime::zero(), MediaTime::zero(),
                    [&, i](bool finished) {
                        done.push_back({i, finished});
                    });
    player.completePendingSeek();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0], std::make_pair(0, false));
    EXPECT_EQ(done[1], std::make_pair(1, false));
    EXPECT_EQ(done[2], std::make_pair(2, true));
    // The time is that of the third seek, the only one that landed; the superseded ones are still
    // recorded in seeks().
    EXPECT_DOUBLE_EQ(player.currentTime().seconds(), 3.0);
    EXPECT_EQ(player.seeks().size(), 3u);
}

// A periodic observer ticks when the time enters another interval, and a boundary observer fires
// when playback passes its time.
TEST(FakePlayerTest, ObserversFireLikeTheRealPlayer) {
    FakePlayer player;
    std::vector<double> ticks;
    int boundaries = 0;
    auto periodic = player.addPeriodicTimeObserver(
        MediaTime(1, 4), [&](MediaTime t) { ticks.push_back(t.seconds()); });
    auto boundary =
        player.addBoundaryTimeObserver({MediaTime::fromSeconds(1.0)}, [&] { ++boundaries; });
    player.setCurrentTime(0.3);
    player.setCurrentTime(0.4);  // same quarter: no tick
    player.setCurrentTime(1.1);  // crosses the boundary
    player.setCurrentTime(0.5, false);
    player.setCurrentTime(2.0, false);  // a jump over 1.0 again: no boundary
    // With quarter-second intervals, 0.3 falls in quarter 1, 1.1 in 4, 0.5 in 2 and 2.0 in 8,
    // which makes four ticks; 0.4 stays in quarter 1. Jumps tick as well, but only the step from
    // 0.4 to 1.1 counts as crossing the boundary.
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_EQ(boundaries, 1);
    periodic->invalidate();
    // 3.0 lies in a new quarter, so a periodic observer that was still registered would tick here.
    player.setCurrentTime(3.0);
    EXPECT_EQ(ticks.size(), 4u);
}

// Checks that the driver functions reach callbacks registered through the item's public interface,
// and that the item's getters show the new values.
TEST(PlayerItemDriverTest, DrivesObserversAndNotifications) {
    AssetInfo info;
    info.duration = MediaTime(120, 1);
    auto asset = Asset::makeDescribed("file:///movie.mp4", info);
    auto [loaded, error] = asset->loadInfoSynchronously();
    EXPECT_FALSE(error);
    EXPECT_EQ(loaded.duration.seconds(), 120);
    auto item = PlayerItem::make(asset);
    int statusCalls = 0, ends = 0;
    // The final true asks for a call at registration, which is the first of the two counted below.
    auto status = item->observe(
        PlayerItemProperty::status, [&] { ++statusCalls; }, true);
    auto end = item->onDidPlayToEnd([&] { ++ends; });
    testing::setItemStatus(*item, PlayerItemStatus::readyToPlay);
    testing::setItemPresentationSize(*item, {1920, 1080});
    testing::playItemToEnd(*item);
    EXPECT_EQ(statusCalls, 2);  // initial + change
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
    EXPECT_EQ(item->presentationSize(), (Size{1920, 1080}));
    EXPECT_EQ(ends, 1);
    status->invalidate();
    // With the observer invalidated the count stays at 2, yet the item still takes on the error.
    testing::setItemStatus(*item, PlayerItemStatus::failed,
                           MediaError(MediaError::Kind::corruptData, "bad"));
    EXPECT_EQ(statusCalls, 2);
    EXPECT_EQ(item->error()->description(), "bad");
}

}  // namespace
}  // namespace mirl::platform::media
