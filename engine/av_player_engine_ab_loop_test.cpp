// The A-B loop: its state machine, and what happens when playback reaches B.
#include <gmock/gmock.h>

#include "engine/av_player_engine_test_support.h"
#include "platform/media/testing/player_item_driver.h"

namespace mirl {
namespace {

using ::testing::ElementsAre;
namespace driver = platform::media::testing;

class ABLoopTest : public testing::EngineFixture {
  protected:
    // A clip in the driven player, at `seconds`, with nothing pending.
    void openAt(double seconds) {
        engine = makeDrivenEngine();
        engine->load(clip("long.mp4"), true, std::nullopt, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return !fakePlayer->replacedItems().empty(); }));
        fakePlayer->setCurrentTime(seconds, false);
        drain();
    }
    // Plays on to `seconds`, crossing every time on the way.
    void playTo(double seconds) {
        fakePlayer->setCurrentTime(seconds, true);
        drain();
    }
    void landSeek() {
        fakePlayer->completePendingSeek(true);
        drain();
    }
    std::size_t seekCount() const { return fakePlayer->seeks().size(); }
};

TEST_F(ABLoopTest, ThreePressesMarkAThenBThenClearTheLoop) {
    openAt(10);
    const auto mark = delegate->events.size();
    engine->toggleABLoop();
    EXPECT_EQ(engine->abLoopState(), 1);
    EXPECT_DOUBLE_EQ(engine->abLoopA(), 10);
    EXPECT_DOUBLE_EQ(engine->abLoopB(), 0);

    fakePlayer->setCurrentTime(25, false);
    engine->toggleABLoop();
    EXPECT_EQ(engine->abLoopState(), 2);
    EXPECT_DOUBLE_EQ(engine->abLoopA(), 10);
    EXPECT_DOUBLE_EQ(engine->abLoopB(), 25);

    engine->toggleABLoop();
    EXPECT_EQ(engine->abLoopState(), 0);
    EXPECT_DOUBLE_EQ(engine->abLoopA(), 0);
    EXPECT_DOUBLE_EQ(engine->abLoopB(), 0);
    // Both points are announced after every press, A first.
    std::vector<std::string> announced;
    for (const auto& e : eventsSince(mark))
        if (e.starts_with("ab-loop")) announced.push_back(e);
    EXPECT_THAT(announced, ElementsAre("ab-loop-a", "ab-loop-b", "ab-loop-a", "ab-loop-b",
                                       "ab-loop-a", "ab-loop-b"));

    // Cleared: crossing the old B does nothing.
    fakePlayer->setCurrentTime(24, false);
    const auto seeks = seekCount();
    playTo(26);
    EXPECT_EQ(seekCount(), seeks);
}

TEST_F(ABLoopTest, BMarkedBeforeAIsMovedJustAfterA) {
    openAt(10);
    engine->toggleABLoop();
    fakePlayer->setCurrentTime(8, false);
    engine->toggleABLoop();
    EXPECT_EQ(engine->abLoopState(), 2);
    EXPECT_DOUBLE_EQ(engine->abLoopB(), 10.001);
}

TEST_F(ABLoopTest, PointWritesSettleTheState) {
    engine = makeDrivenEngine();
    struct Step {
        const char* point;
        double value;
        std::int64_t state;
    };
    // Each step continues from the one before.
    const std::vector<Step> steps = {
        {"a", 5, 1},                // A alone waits for B
        {"b", 20, 2},               // B after A loops
        {"b", 3, 1},                // B before A is not a loop
        {"a", 0, 2},                // ...but A at the start with B at 3 is one
        {"b", 0, 0},                // nothing set
        {"b", 20, 2},               // B alone loops from the start of the media
        {"b", -1, 0},               // negative points count as unset
        {"a", -1, 0}, {"a", 7, 1},  // equal points are no loop
        {"b", 7, 1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const auto mark = delegate->events.size();
        const auto& step = steps[i];
        if (std::string(step.point) == "a") {
            engine->setABLoopA(step.value);
        } else {
            engine->setABLoopB(step.value);
        }
        EXPECT_EQ(engine->abLoopState(), step.state);
        EXPECT_THAT(eventsSince(mark), ElementsAre(std::string("ab-loop-") + step.point));
    }
}

TEST_F(ABLoopTest, ReachingBSeeksExactlyBackToAOnEveryPass) {
    openAt(1);
    engine->setABLoopA(2);
    engine->setABLoopB(3);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        const auto seeks = seekCount();
        playTo(2.9);
        EXPECT_EQ(seekCount(), seeks);
        playTo(3.05);
        ASSERT_EQ(seekCount(), seeks + 1);
        EXPECT_DOUBLE_EQ(fakePlayer->seeks().back().target, 2);
        EXPECT_DOUBLE_EQ(fakePlayer->seeks().back().toleranceBefore, 0);
        EXPECT_DOUBLE_EQ(fakePlayer->seeks().back().toleranceAfter, 0);
        landSeek();
        EXPECT_DOUBLE_EQ(engine->currentTime(), 2);
    }
}

TEST_F(ABLoopTest, OnlyPlayingAcrossBLoops) {
    struct Case {
        const char* name;
        double a, b;
        double from, to;
        bool jump;
        bool loops;
    };
    const std::vector<Case> cases = {
        {"played across B", 2, 3, 2.5, 3.5, false, true},
        {"entering the loop from before A", 2, 3, 1.0, 3.5, false, true},
        {"a seek past B", 2, 3, 2.5, 6.0, true, false},
        {"playing after a seek past B", 2, 3, 4.0, 6.0, false, false},
        {"A written after B", 4, 3, 2.0, 5.0, false, false},
        {"equal points", 3, 3, 2.0, 5.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAt(c.from);
        engine->setABLoopB(c.b);
        engine->setABLoopA(c.a);
        const auto seeks = seekCount();
        fakePlayer->setCurrentTime(c.to, !c.jump);
        drain();
        EXPECT_EQ(seekCount(), seeks + (c.loops ? 1 : 0));
        engine->stop();
    }
}

TEST_F(ABLoopTest, PausingKeepsTheLoopArmed) {
    openAt(2.5);
    engine->setABLoopA(2);
    engine->setABLoopB(3);
    engine->setPaused(true);
    engine->setPaused(false);
    const auto seeks = seekCount();
    playTo(3.2);
    EXPECT_EQ(seekCount(), seeks + 1);
}

TEST_F(ABLoopTest, ANewerSeekOvertakingTheLoopBackLeavesTheObserverAsItWas) {
    openAt(2.5);
    engine->setABLoopA(2);
    engine->setABLoopB(3);
    playTo(3.1);
    ASSERT_EQ(seekCount(), 1u);
    engine->seek(5.0, true, nullptr);
    landSeek();
    // The loop is still armed: back before B, playing across it loops.
    fakePlayer->setCurrentTime(2.5, false);
    playTo(3.2);
    EXPECT_EQ(seekCount(), 3u);
}

TEST_F(ABLoopTest, PointsOutliveALoadButTheLoopWaitsForTheNextWrite) {
    openAt(2.5);
    engine->setABLoopA(2);
    engine->setABLoopB(3);
    engine->load(clip("basic.mp4"), true, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return fakePlayer->replacedItems().size() >= 2; }));
    EXPECT_DOUBLE_EQ(engine->abLoopA(), 2);
    EXPECT_DOUBLE_EQ(engine->abLoopB(), 3);
    EXPECT_EQ(engine->abLoopState(), 2);
    fakePlayer->setCurrentTime(2.5, false);
    const auto seeks = seekCount();
    playTo(3.2);
    EXPECT_EQ(seekCount(), seeks);

    engine->setABLoopB(3);
    fakePlayer->setCurrentTime(2.5, false);
    playTo(3.2);
    EXPECT_EQ(seekCount(), seeks + 1);
}

// On a real clip: playback that reaches B goes on from A.
TEST_F(ABLoopTest, ARealClipLoopsBetweenThePoints) {
    engine = makeRealEngine();
    engine->load(clip("long.mp4"), false, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor("loaded"));
    engine->seek(1.5, true, nullptr);
    ASSERT_TRUE(waitFor("restart"));
    engine->setABLoopA(1.5);
    engine->setABLoopB(1.9);
    engine->setPaused(false);
    // Two loop-backs, each landing at A and never running far past B.
    ASSERT_TRUE(waitFor("restart", 3));
    double latest = 0;
    ASSERT_TRUE(waitUntil([&] {
        latest = std::max(latest, engine->currentTime());
        return count("restart") >= 4;
    }));
    // Far from the clip's end at 10 s, with room for a busy machine.
    EXPECT_LT(latest, 4.0);
    EXPECT_EQ(engine->abLoopState(), 2);
}

}  // namespace
}  // namespace mirl
