/*
 * Drives timers with a clock that the tests advance by hand. Advancing only makes a firing due; it
 * runs in the runUntilIdle() that follows, which gives the tests a moment in between to cancel or
 * destroy a timer. Each closure counts its runs, and the counts are what the tests compare.
 */
#include "platform/dispatch/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/dispatch/dispatch_test_support.h"
#include "platform/dispatch/run_loop.h"

namespace mirl::platform::dispatch {
namespace {

using namespace std::chrono_literals;
using TimerTest = DispatchTest;

TEST_F(TimerTest, OneShotFiresOnceWhenDue) {
    int fired = 0;
    Timer timer = Timer::oneShot(100ms, [&] { ++fired; });
    // One millisecond short of the deadline and then exactly on it: the deadline itself counts as
    // due.
    clock->advance(99ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer.isActive());
    clock->advance(1ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    clock->advance(1s);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, RepeatingFiresEveryInterval) {
    int fired = 0;
    Timer timer = Timer::repeating(1s, [&] { ++fired; });
    for (int i = 1; i <= 5; ++i) {
        clock->advance(1s);
        RunLoop::runUntilIdle();
        EXPECT_EQ(fired, i);
    }
    EXPECT_TRUE(timer.isActive());
}

TEST_F(TimerTest, RepeatingSkipsMissedFiringsAndKeepsItsPhase) {
    int fired = 0;
    Timer timer = Timer::repeating(1s, [&] { ++fired; });
    // The firing due at 1 s runs late, at 3.5 s, and moves the deadline to 4 s. So 3.999 s must
    // add nothing and 4 s must add one.
    clock->advance(3500ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 1);
    clock->advance(499ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 1);
    clock->advance(1ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerTest, CancelAndDestructionStopFiringEvenWhenAlreadyDue) {
    int fired = 0;
    Timer cancelled = Timer::oneShot(10ms, [&] { ++fired; });
    // Held in an optional so that reset() runs the destructor in the middle of the test.
    std::optional<Timer> destroyed = Timer::repeating(10ms, [&] { ++fired; });
    clock->advance(10ms);  // both firings are now due on the queue
    cancelled.cancel();
    destroyed.reset();
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(cancelled.isActive());
}

TEST_F(TimerTest, ARepeatingTimerCanCancelItselfFromItsClosure) {
    int fired = 0;
    // Declared before the closure, which captures it by reference. The cancel in the second firing
    // must stop the rescheduling that would follow the closure's return.
    Timer timer;
    timer = Timer::repeating(1s, [&] {
        if (++fired == 2) timer.cancel();
    });
    for (int i = 0; i < 5; ++i) {
        clock->advance(1s);
        RunLoop::runUntilIdle();
    }
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerTest, MovingATimerKeepsItRunningAndAssigningCancelsTheOld) {
    int first = 0;
    int second = 0;
    Timer timer = Timer::oneShot(1s, [&] { ++first; });
    // The queued closure refers to the shared state, not to the Timer object, so a move leaves the
    // pending firing valid. The moved-from timer has no state left and reports inactive.
    Timer moved = std::move(timer);
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(moved.isActive());
    // Both timers are due at 1 s, so first stays 0 only because the assignment cancels the old
    // one.
    moved = Timer::oneShot(1s, [&] { ++second; });
    clock->advance(1s);
    RunLoop::runUntilIdle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace mirl::platform::dispatch
