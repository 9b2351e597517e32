// Buffering figures: what the engine reports of the current item's buffer.
#include <gmock/gmock.h>

#include "engine/av_player_engine_test_support.h"
#include "platform/media/testing/player_item_driver.h"

namespace mirl {
namespace {

using ::testing::ElementsAre;
namespace driver = platform::media::testing;

// The any_cast needs the exact type: a figure stored as a plain int would throw here instead of
// being converted.
std::int64_t integerAt(const std::map<std::string, std::any>& state, const std::string& key) {
    return std::any_cast<std::int64_t>(state.at(key));
}

class BufferingTest : public testing::EngineFixture {
  protected:
    // Makes a fresh engine and returns the item its player was given, for the driver to act on.
    // The wait uses EXPECT because ASSERT can't be used in a function that returns a value.
    // Passing false for `playing` opens the clip paused, which keeps pausedForCache false even
    // with an empty buffer.
    std::shared_ptr<platform::media::PlayerItem> openDriven(bool playing) {
        engine = makeDrivenEngine();
        engine->load(clip("basic.mp4"), playing, std::nullopt, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !fakePlayer->replacedItems().empty(); }));
        drain();
        return fakePlayer->replacedItems().back();
    }
};

TEST_F(BufferingTest, FiguresFollowTheLoadedRangeAndTheItemsJudgement) {
    struct Case {
        const char* name;
        double position;
        double rangeStart, rangeEnd;  // equal: nothing loaded
        bool likelyToKeepUp;
        bool playing;
        std::int64_t loggedBytes;
        std::int64_t seconds, bytes, percent;
        bool pausedForCache;
    };
    // In the first case 10.4 s are cut to 10, times 500000 gives 5000000 bytes, and 346 percent is
    // held at 99. From position 2 a range ending at 3.5 leaves 1.5 s: 1 whole second, but 50
    // percent, since the percentage uses the uncut value. Position 5 with a range ending at 2
    // gives -3, which counts as 0.
    const std::vector<Case> cases = {
        {"10.4 s ahead, waiting", 0, 0, 10.4, false, true, 0, 10, 5000000, 99, true},
        {"the log counts more bytes", 0, 0, 10.4, false, true, 7000000, 10, 7000000, 99, true},
        {"the log counts fewer bytes", 0, 0, 10.4, false, true, 100, 10, 5000000, 99, true},
        {"1.5 s ahead", 2, 0, 3.5, false, true, 0, 1, 500000, 50, true},
        {"0.02 s ahead", 2, 0, 2.02, false, true, 0, 0, 0, 0, true},
        {"keeping up without a range", 0, 0, 0, true, true, 0, 0, 0, 100, false},
        {"position beyond the range", 5, 0, 2, false, true, 0, 0, 0, 0, true},
        {"paused with an empty buffer", 0, 0, 0, false, false, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = openDriven(c.playing);
        // The position and the log are read when the figures are computed, so both are in place
        // before the buffer and range changes below.
        fakePlayer->setCurrentTime(c.position, false);
        driver::setItemAccessLog(*item, {"", c.loggedBytes, 0, 0});
        driver::setItemBufferState(*item, !c.likelyToKeepUp, c.likelyToKeepUp, false);
        driver::setItemLoadedRange(*item, c.rangeStart, c.rangeEnd);
        drain();
        // This is the whole seconds ahead of the position, not the time at which the range ends.
        EXPECT_EQ(engine->cacheTimeSeconds(), c.seconds);
        EXPECT_EQ(engine->cacheForwardBytes(), c.bytes);
        EXPECT_EQ(engine->cacheBufferingState(), c.percent);
        EXPECT_EQ(engine->pausedForCache(), c.pausedForCache);
        const auto state = engine->demuxerCacheState();
        EXPECT_EQ(integerAt(state, "fw-bytes"), c.bytes);
        engine->stop();
    }
}

// Without a range the time and byte figures aren't recomputed, so 6 s and 3000000 bytes stay. The
// percentage starts from 0 on each update and so falls back to 0.
TEST_F(BufferingTest, AnItemWithoutARangeKeepsTheEarlierTimeFigures) {
    const auto item = openDriven(true);
    driver::setItemLoadedRange(*item, 0, 6.5);
    drain();
    // A figure other than zero must be there first, or the check after the range is gone would
    // prove nothing.
    ASSERT_EQ(engine->cacheTimeSeconds(), 6);
    driver::setItemLoadedRange(*item, 0, 0);
    drain();
    EXPECT_EQ(engine->cacheTimeSeconds(), 6);
    EXPECT_EQ(engine->cacheForwardBytes(), 3000000);
    EXPECT_EQ(engine->cacheBufferingState(), 0);
}

TEST_F(BufferingTest, OnlyChangedFlagsAreAnnouncedButTheCacheFiguresAlways) {
    // This first change settles the flags at waiting and 50 percent, so that the marks below start
    // from known values.
    const auto item = openDriven(true);
    driver::setItemBufferState(*item, true, false, false);
    driver::setItemLoadedRange(*item, 0, 1.5);
    drain();

    auto mark = delegate->events.size();
    // Writing the same range again still causes an update, but one in which neither flag changes.
    driver::setItemLoadedRange(*item, 0, 1.5);
    drain();
    EXPECT_THAT(eventsSince(mark), ElementsAre("demuxer-cache-time", "demuxer-cache-state"));

    mark = delegate->events.size();
    // Now likely to keep up: waiting turns false and the percentage goes from 50 to 100, so both
    // flags are announced, ahead of the cache figures.
    driver::setItemBufferState(*item, false, true, false);
    drain();
    // Only names containing "cache" are compared, so other events caused by the same change don't
    // matter.
    std::vector<std::string> cacheEvents;
    for (const auto& e : eventsSince(mark))
        if (e.find("cache") != std::string::npos) cacheEvents.push_back(e);
    // Two observations fire (buffer empty, likely to keep up); the second
    // finds the flags already changed.
    EXPECT_THAT(cacheEvents,
                ElementsAre("paused-for-cache", "cache-buffering-state", "demuxer-cache-time",
                            "demuxer-cache-state", "demuxer-cache-time", "demuxer-cache-state"));
}

TEST_F(BufferingTest, StopResetsTheFiguresWithoutAnnouncingThem) {
    const auto item = openDriven(true);
    driver::setItemBufferState(*item, true, false, false);
    // 2.5 s ahead gives 2 s, 1000000 bytes and 83 percent, so every figure checked after the stop
    // has something to lose.
    driver::setItemLoadedRange(*item, 0, 2.5);
    drain();
    ASSERT_TRUE(engine->pausedForCache());
    const auto mark = delegate->events.size();
    engine->stop();
    EXPECT_EQ(engine->cacheTimeSeconds(), 0);
    EXPECT_EQ(engine->cacheForwardBytes(), 0);
    EXPECT_EQ(engine->cacheBufferingState(), 0);
    EXPECT_FALSE(engine->pausedForCache());
    // The exact match shows that the reset figures bring no events of their own.
    EXPECT_THAT(eventsSince(mark), ElementsAre("idle-active"));
}

// A real clip: the figures arrive under the names the controller knows.
TEST_F(BufferingTest, APlayingClipReportsTheCacheUnderItsKeyNames) {
    engine = makeRealEngine();
    engine->load(clip("basic.mp4"), true, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("loaded"));
    const auto before = count("demuxer-cache-state");
    // Counting from `before` asks for two further reports, not ones that have already arrived.
    ASSERT_TRUE(waitFor("demuxer-cache-state", before + 2));
    // Each update announces the time just before the state, so the time's count can't fall behind.
    EXPECT_GE(count("demuxer-cache-time"), count("demuxer-cache-state"));
    // A value of 100 comes only from the item's own judgement, as the computed percentage stops at
    // 99. The same judgement clears pausedForCache.
    ASSERT_TRUE(waitUntil([&] { return engine->cacheBufferingState() == 100; }));
    EXPECT_FALSE(engine->pausedForCache());

    const auto state = engine->demuxerCacheState();
    std::vector<std::string> keys;
    // A std::map is walked in key order, so the expected names are alphabetical, whatever order
    // they were inserted in.
    for (const auto& [key, value] : state) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("back-bytes", "fw-bytes", "raw-input-rate"));
    EXPECT_EQ(integerAt(state, "back-bytes"), 0);
    // The rate is zero when there is no handoff loader to ask.
    EXPECT_EQ(integerAt(state, "raw-input-rate"), 0);
    EXPECT_EQ(integerAt(state, "fw-bytes"), engine->cacheForwardBytes());
    // At least, not equal: the byte figure is the larger of the time-based estimate and the bytes
    // the access log counts.
    EXPECT_GE(engine->cacheForwardBytes(), engine->cacheTimeSeconds() * 500000);
}

}  // namespace
}  // namespace mirl
