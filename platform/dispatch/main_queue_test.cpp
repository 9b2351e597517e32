#include "platform/dispatch/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_test_support.h"
#include "platform/dispatch/run_loop.h"

namespace mirl::platform::dispatch {
namespace {

using namespace std::chrono_literals;
using MainQueueTest = DispatchTest;

TEST_F(MainQueueTest, PostsRunInOrderOnTheMainThread) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        MainQueue::post([&order, i] {
            EXPECT_TRUE(MainQueue::isMainThread());
            order.push_back(i);
        });
    }
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(RunLoop::runUntilIdle(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(MainQueueTest, PostsFromOtherThreadsRunOnTheMainThreadInTheirOrder) {
    std::vector<int> order;
    std::thread worker([&order] {
        EXPECT_FALSE(MainQueue::isMainThread());
        for (int i = 0; i < 100; ++i) MainQueue::post([&order, i] { order.push_back(i); });
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return order.size() == 100; }, 10s));
    worker.join();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(MainQueueTest, DelayedPostsWaitForTheClockAndRunByDeadlineThenPostingOrder) {
    std::vector<std::string> order;
    MainQueue::postAfter(20ms, [&] { order.push_back("b"); });
    MainQueue::postAfter(10ms, [&] { order.push_back("a"); });
    MainQueue::postAfter(20ms, [&] { order.push_back("c"); });
    MainQueue::post([&] { order.push_back("now"); });

    RunLoop::runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"now"}));
    clock->advance(9ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(order.size(), 1u);
    clock->advance(1ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a"}));
    clock->advance(1h);
    RunLoop::runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b", "c"}));
}

TEST_F(MainQueueTest, WorkPostedByATaskRunsInALaterBatch) {
    std::vector<int> order;
    MainQueue::post([&] {
        order.push_back(1);
        MainQueue::post([&] { order.push_back(3); });
    });
    MainQueue::post([&] { order.push_back(2); });
    EXPECT_EQ(MainQueue::runReady(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainQueue::runReady(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A modal alert spins a nested loop inside the task that shows it: what
// was posted behind that task must run while the alert is up, in order,
// and not wait for the user's answer.
TEST_F(MainQueueTest, ANestedLoopRunsTheRestOfTheBatchItInterrupted) {
    std::vector<std::string> order;
    MainQueue::post([&] {
        order.push_back("alert shown");
        MainQueue::post([&] { order.push_back("posted while the alert is up"); });
        while (MainQueue::runReady() > 0) {
        }
        order.push_back("alert answered");
    });
    MainQueue::post([&] { order.push_back("behind the alert 1"); });
    MainQueue::post([&] { order.push_back("behind the alert 2"); });
    RunLoop::runUntilIdle();
    EXPECT_EQ(order,
              (std::vector<std::string>{"alert shown", "behind the alert 1", "behind the alert 2",
                                        "posted while the alert is up", "alert answered"}));
    EXPECT_FALSE(MainQueue::hasReadyWork());
}

TEST_F(MainQueueTest, AFailingTaskDoesNotStopTheQueue) {
    bool ran = false;
    MainQueue::post([] { throw std::runtime_error("boom"); });
    MainQueue::post([&] { ran = true; });
    RunLoop::runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(MainQueueTest, RunUntilWakesWhenTheManualClockAdvancesOnAnotherThread) {
    bool fired = false;
    MainQueue::postAfter(5s, [&] { fired = true; });
    std::thread advancer([this] {
        std::this_thread::sleep_for(20ms);
        clock->advance(5s);
    });
    EXPECT_TRUE(RunLoop::runUntil([&] { return fired; }, 10s));
    advancer.join();
}

// A worker that makes the condition true and wakes the queue just after
// runUntil has checked it, before runUntil waits: the wait must see that
// wake. (Lost, it held the wait to its deadline, an hour here; mirl-probe
// waits on its matcher this way.)
TEST_F(MainQueueTest, RunUntilSeesAWakeThatComesBetweenItsCheckAndItsWait) {
    bool workerDone = false;
    int checks = 0;
    const bool done = RunLoop::runUntil(
        [&] {
            if (checks++ > 0) return workerDone;
            workerDone = true;  // the worker, right after this check
            MainQueue::wake();
            return false;
        },
        std::chrono::hours(1));
    EXPECT_TRUE(done);
    EXPECT_EQ(checks, 2);
}

TEST_F(MainQueueTest, RunUntilGivesUpAfterItsTimeout) {
    EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 30ms));
}

TEST_F(MainQueueTest, RunUntilGivesUpEvenWhenTheQueueNeverEmpties) {
    std::function<void()> again = [&again] { MainQueue::post(again); };
    MainQueue::post(again);
    EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 30ms));
    MainQueue::discardPending();
}

TEST_F(MainQueueTest, TheSystemClockRunsDelayedWorkInRealTime) {
    MainQueue::setClock(nullptr);
    bool fired = false;
    MainQueue::postAfter(10ms, [&] { fired = true; });
    EXPECT_TRUE(RunLoop::runUntil([&] { return fired; }, 10s));
}

TEST_F(MainQueueTest, StopEndsRunFromAnotherThread) {
    // run() starts by clearing any earlier stop, so the stop is sent only
    // once run() is turning the queue; a fixed pause could lose it to a
    // busy machine and leave run() waiting for ever.
    std::atomic<bool> running{false};
    MainQueue::post([&] { running = true; });
    std::thread stopper([&] {
        while (!running) std::this_thread::sleep_for(1ms);
        RunLoop::stop();
    });
    RunLoop::run();
    stopper.join();
    EXPECT_TRUE(running);
}

TEST_F(MainQueueTest, DiscardPendingDropsEverything) {
    bool ran = false;
    MainQueue::post([&] { ran = true; });
    MainQueue::postAfter(1ms, [&] { ran = true; });
    MainQueue::discardPending();
    clock->advance(1s);
    EXPECT_EQ(RunLoop::runUntilIdle(), 0u);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(MainQueue::nextDeadline().has_value());
}

TEST_F(MainQueueTest, TheManualClockMovesWallTimeWithIt) {
    const auto wall = clock->wallNow();
    const auto steady = clock->now();
    clock->advance(90s);
    EXPECT_EQ(clock->now() - steady, 90s);
    EXPECT_EQ(clock->wallNow() - wall, 90s);
}

TEST(MainQueueDeathTest, AssertMainThreadStopsOffTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] { MainQueue::assertMainThread("Player::play"); });
            other.join();
        },
        "Player::play must run on the main thread");
}

}  // namespace
}  // namespace mirl::platform::dispatch
