/*
 * Drives the quit sequence against a fake target that keeps player states and task counts as plain
 * fields and records the order of the calls it gets. A test first edits those fields, then posts
 * the matching notification, because the coordinator reads the state back from the target when a
 * handler runs. Time moves only through the test clock, followed by a run of the main queue.
 * Immediate answers come back as the return value, deferred ones are counted in `replies`, and log
 * lines are collected to check what was reported.
 */
#include "app/termination_coordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

using Reply = TerminationCoordinator::Reply;
using namespace std::chrono_literals;

// Player indexes are positions in `states`, and the label is that same index as text, which is why
// a log line can be matched as "Player 0 ...".
struct FakeTarget final : TerminationCoordinator::Target {
    std::vector<PlayerState> states;
    // What a player does when asked to shut down: none stays in
    // shuttingDown until the test says otherwise.
    bool shutdownCompletesAtOnce = true;
    int history = 0;
    int privacy = 0;
    std::vector<std::string> calls;

    std::size_t playerCount() const override { return states.size(); }
    PlayerState playerState(std::size_t i) const override { return states[i]; }
    std::string playerLabel(std::size_t i) const override { return std::to_string(i); }
    void shutDownPlayer(std::size_t i) override {
        calls.push_back("shutdown " + std::to_string(i));
        // The state changes inside the call, so with `shutdownCompletesAtOnce` the coordinator can
        // already find the player shut down when it checks again in the same pass.
        states[i] = shutdownCompletesAtOnce ? PlayerState::shutDown : PlayerState::shuttingDown;
    }
    int historyTasksOutstanding() const override { return history; }
    int privacyTasksOutstanding() const override { return privacy; }
    void disableMenus() override { calls.push_back("menus"); }
    void disableRemoteCommands() override { calls.push_back("remote"); }
    void closeAllWindows() override {
        calls.push_back("close");
        // Closing a window stops its playing player.
        for (auto& state : states) {
            // Stops at `stopping`, not `idle`: a test must move the player on itself and post the
            // stop notification before the shutdown can follow.
            if (isActive(state)) state = PlayerState::stopping;
        }
    }
};

class TerminationCoordinatorTest : public platform::dispatch::DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        Logger::TestConfiguration configuration;
        // The sink gets a view, so each line is copied into `lines`. The lambda holds `this`,
        // which is why TearDown resets the logger before the fixture is destroyed.
        configuration.standardOutput = [this](std::string_view line) { lines.emplace_back(line); };
        Logger::configureForTesting(configuration);
        coordinator.onReply = [this] { ++replies; };
    }
    void TearDown() override {
        Logger::resetForTesting();
        DispatchTest::TearDown();
    }
    // Runs the main queue after posting, so that work queued there is done before the next
    // expectation. The field the notification stands for has to be changed beforehand.
    void post(const NotificationName& name) {
        NotificationCenter::defaultCenter()->post(name);
        platform::dispatch::MainQueue::runReady();
    }
    // Searches everything logged since SetUp for a substring, so a match may come from an earlier
    // step, and a short text also matches a longer message that contains it.
    bool logged(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    int count(const std::string& text) const {
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // Declared before `coordinator`, which keeps a reference to it: members are built in this
    // order and destroyed in reverse.
    FakeTarget target;
    TerminationCoordinator coordinator{target};
    std::vector<std::string> lines;
    int replies = 0;
};

TEST_F(TerminationCoordinatorTest, AnswersAtOnceWithNothingToWaitFor) {
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateNow);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"menus", "remote", "close"}));
    // No players at all counts as all of them shut down.
    EXPECT_TRUE(logged("All players have shutdown"));
    EXPECT_FALSE(coordinator.isWaiting());
    // Twice the default limit of 10 s passes, showing that an immediate answer leaves no timer
    // behind that would call `onReply`.
    clock->advance(20s);
    platform::dispatch::MainQueue::runReady();
    EXPECT_EQ(replies, 0);
}

TEST_F(TerminationCoordinatorTest, ShutsIdlePlayersDownAndAnswersAtOnce) {
    target.states = {PlayerState::shutDown, PlayerState::idle};
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateNow);
    // Being the last call recorded, the shutdown came after the windows were closed.
    EXPECT_EQ(target.calls.back(), "shutdown 1");
    EXPECT_FALSE(coordinator.isWaiting());
}

TEST_F(TerminationCoordinatorTest, WaitsForAPlayingPlayerToStopAndShutDown) {
    target.states = {PlayerState::playing};
    // Splits the shutdown in two: the request only reaches `shuttingDown`, and the test completes
    // it later by hand.
    target.shutdownCompletesAtOnce = false;
    ASSERT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    EXPECT_TRUE(logged("Waiting for players to stop and shutdown"));
    target.states[0] = PlayerState::idle;
    post(notification_names::mirlPlayerStopped());
    // The stop handler found the player idle and asked it to shut down. That alone does not finish
    // the wait, so there is no reply yet.
    EXPECT_EQ(target.states[0], PlayerState::shuttingDown);
    EXPECT_EQ(replies, 0);
    target.states[0] = PlayerState::shutDown;
    post(notification_names::mirlPlayerShutdown());
    EXPECT_EQ(replies, 1);
    // Late notifications and the time limit send no second answer.
    post(notification_names::mirlPlayerShutdown());
    // Goes past the 10 s limit, so a timer still running after the reply would show up as a second
    // one.
    clock->advance(11s);
    platform::dispatch::MainQueue::runReady();
    EXPECT_EQ(replies, 1);
}

TEST_F(TerminationCoordinatorTest, WaitsForHistoryAndPrivacyTasks) {
    target.history = 1;
    target.privacy = 2;
    ASSERT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    EXPECT_TRUE(logged("Waiting for saving of playback history to complete"));
    EXPECT_TRUE(logged("Waiting for privacy cleanup to complete"));
    target.history = 0;
    post(notification_names::mirlHistoryTaskFinished());
    EXPECT_TRUE(logged("Saving of playback history finished"));
    EXPECT_EQ(replies, 0);
    // A notification is not enough by itself: with the count going from 2 to 1 the wait goes on,
    // and only 0 lets the reply through.
    target.privacy = 1;
    post(notification_names::mirlPrivacyCleanupFinished());
    EXPECT_EQ(replies, 0);
    target.privacy = 0;
    post(notification_names::mirlPrivacyCleanupFinished());
    EXPECT_EQ(replies, 1);
}

TEST_F(TerminationCoordinatorTest, APrivacyClearAloneStartsTheWait) {
    // No players and no history task, so the privacy count is the only thing that can hold back
    // the answer.
    target.privacy = 1;
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    EXPECT_TRUE(coordinator.isWaiting());
}

TEST_F(TerminationCoordinatorTest, TheTimeLimitNamesWhatDidNotFinishAndAnswersOnce) {
    target.states = {PlayerState::stopping, PlayerState::shutDown, PlayerState::playing};
    target.history = 2;
    target.privacy = 1;
    ASSERT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    // Changed without a notification. The time limit reads the states as they are when it expires,
    // so player 0, still `stopping`, is reported as not stopped and player 2 as not shut down.
    target.states[2] = PlayerState::shuttingDown;
    // 9 s and then 1 s add up to exactly the default 10 s, pinning the limit from both sides.
    clock->advance(9s);
    platform::dispatch::MainQueue::runReady();
    EXPECT_EQ(replies, 0);
    clock->advance(1s);
    platform::dispatch::MainQueue::runReady();
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(coordinator.timedOut());
    EXPECT_TRUE(logged("Timed out waiting for players to stop and shutdown"));
    EXPECT_TRUE(logged("Player 0 failed to stop"));
    EXPECT_TRUE(logged("Player 2 failed to shutdown"));
    EXPECT_TRUE(logged("Timed out waiting for 2 playback history task(s)"));
    EXPECT_TRUE(logged("Timed out waiting for 1 privacy cleanup task(s)"));
    EXPECT_TRUE(logged("Proceeding with application termination due to time out"));
    // Work that ends later is only logged.
    target.history = 0;
    post(notification_names::mirlHistoryTaskFinished());
    EXPECT_TRUE(
        logged("Saving of playback history finished after application termination timed out"));
    // Calls the handler directly a second time; neither the reply nor the log line may be
    // repeated.
    coordinator.terminationDidTimeOut();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(count("Proceeding with application termination due to time out"), 1);
}

TEST_F(TerminationCoordinatorTest, ASecondRequestReplacesTheWait) {
    target.history = 1;
    ASSERT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    ASSERT_EQ(coordinator.applicationShouldTerminate(), Reply::terminateLater);
    target.history = 0;
    // One notification must give one reply and one log line. Observers left over from the first
    // request would handle it again and raise the log count to 2.
    post(notification_names::mirlHistoryTaskFinished());
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(count("Saving of playback history finished"), 1);
}

}  // namespace
}  // namespace mirl
