/*
 * Checks that a result reaches its owner only while the owner lives and its ticket is current, and
 * that cancelled work ends early. Loader shows the usual path: take a ticket, run the work on the
 * pool, then apply the result on the main thread through whileCurrent. Tests that expect nothing
 * to happen first wait for the work and then turn the loop further, so that a wrong delivery would
 * have a chance to show.
 */
#include "platform/dispatch/continuation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/cancel_token.h"
#include "platform/dispatch/dispatch_test_support.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"

namespace mirl::platform::dispatch {
namespace {

using namespace std::chrono_literals;
using ContinuationTest = DispatchTest;

// An owner in the shape every subsystem uses: requests bump the generation,
// results arrive through guarded continuations.
class Loader : public std::enable_shared_from_this<Loader> {
  public:
    void load(int request, std::atomic<int>* finishedWork) {
        const auto ticket = generation_.next();
        BackgroundTasks::run(
            [request, finishedWork] {
                // Counted on the worker before the result is posted, so a test that sees the count
                // still has to turn the loop for the delivery. The work uses only its own copies
                // and this counter, not the Loader.
                ++*finishedWork;
                return request * 10;
            },
            whileCurrent(weak_from_this(), &Loader::generation_, ticket,
                         [](Loader& self, Outcome<int> outcome) {
                             self.results.push_back(outcome.value());
                         }));
    }
    void reset() { generation_.invalidate(); }

    std::vector<int> results;

  private:
    Generation generation_;
};

TEST(GenerationTest, OnlyTheNewestTicketIsCurrent) {
    Generation generation;
    const auto first = generation.next();
    EXPECT_TRUE(generation.isCurrent(first));
    const auto second = generation.next();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    EXPECT_EQ(generation.current(), second);
    // Retires the newest ticket without handing out another, as Loader::reset does.
    generation.invalidate();
    EXPECT_FALSE(generation.isCurrent(second));
}

TEST_F(ContinuationTest, AStaleResultIsDroppedAndOnlyTheNewestIsApplied) {
    auto loader = std::make_shared<Loader>();
    std::atomic<int> finished{0};
    // All three loads are made before the loop turns, so only the third ticket is current when the
    // first continuation runs. The results 10 and 20 are dropped and 30 is kept.
    loader->load(1, &finished);
    loader->load(2, &finished);
    loader->load(3, &finished);
    ASSERT_TRUE(RunLoop::runUntil([&] { return finished == 3; }, 10s));
    RunLoop::runUntil([&] { return !loader->results.empty(); }, 10s);
    RunLoop::runUntilIdle();
    EXPECT_EQ(loader->results, (std::vector<int>{30}));
}

TEST_F(ContinuationTest, AResetDropsTheResultInFlight) {
    auto loader = std::make_shared<Loader>();
    std::atomic<int> finished{0};
    loader->load(1, &finished);
    loader->reset();
    ASSERT_TRUE(RunLoop::runUntil([&] { return finished == 1; }, 10s));
    // The work is counted before its result is posted, so checking at once could pass merely
    // because the delivery had not arrived.
    RunLoop::runFor(20ms);
    EXPECT_TRUE(loader->results.empty());
}

TEST_F(ContinuationTest, AContinuationWhoseOwnerIsGoneDoesNothing) {
    std::weak_ptr<Loader> weak;
    std::atomic<int> finished{0};
    {
        auto loader = std::make_shared<Loader>();
        weak = loader;
        // Neither the work nor its continuation holds a strong reference, so the loader is
        // destroyed at the end of this block even if the work is still running.
        loader->load(1, &finished);
    }
    ASSERT_TRUE(RunLoop::runUntil([&] { return finished == 1; }, 10s));
    RunLoop::runFor(20ms);  // the delivery runs against an expired owner
    EXPECT_TRUE(weak.expired());
}

TEST_F(ContinuationTest, WhileAliveForwardsArgumentsOnlyWhileTheOwnerLives) {
    auto owner = std::make_shared<std::vector<int>>();
    auto append =
        whileAlive(std::weak_ptr(owner), [](std::vector<int>& v, int x) { v.push_back(x); });
    append(1);
    const std::weak_ptr<std::vector<int>> weak = owner;
    // A second owner keeps the vector alive through the reset below, so the append of 2 still
    // arrives: the check follows the object, not one particular pointer.
    auto copy = owner;
    owner.reset();
    append(2);
    EXPECT_EQ(*copy, (std::vector<int>{1, 2}));
    copy.reset();
    append(3);  // must not touch freed memory
    EXPECT_TRUE(weak.expired());
}

TEST_F(ContinuationTest, CancelledWorkStopsEarlyAndReportsIt) {
    CancelToken token;
    std::atomic<bool> started{false};
    std::optional<int> steps;
    BackgroundTasks::run(
        [token, &started] {
            started = true;
            // Setting the flag posts nothing to the main queue, so the wake prompts the loop that
            // waits for it.
            MainQueue::wake();
            int done = 0;
            // A million steps of at least 1 ms take over 16 minutes, far beyond the 10 s wait
            // below, so the test can pass only if the cancel ends the loop.
            while (!token.isCancelled() && done < 1000000) {
                std::this_thread::sleep_for(1ms);
                ++done;
            }
            return done;
        },
        [&](Outcome<int> outcome) { steps = outcome.value(); });
    ASSERT_TRUE(RunLoop::runUntil([&] { return started.load(); }, 10s));
    token.cancel();
    ASSERT_TRUE(RunLoop::runUntil([&] { return steps.has_value(); }, 10s));
    EXPECT_LT(*steps, 1000000);
    EXPECT_TRUE(CancelToken(token).isCancelled());
}

TEST_F(ContinuationTest, ATimerOwnedByADeadObjectNeverFires) {
    struct Owner {
        Timer timer;
        int* fired;
    };
    int fired = 0;
    auto owner = std::make_shared<Owner>();
    owner->fired = &fired;
    // The timer is set after the owner exists because its callback needs a weak pointer to it. A
    // strong one would form a cycle from owner to timer to callback, and the reset below would
    // free nothing.
    owner->timer =
        Timer::oneShot(1s, whileAlive(std::weak_ptr(owner), [](Owner& self) { ++*self.fired; }));
    owner.reset();
    // Moves the time exactly to the deadline, at which a timer still in force would be due.
    clock->advance(1s);
    RunLoop::runUntilIdle();
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace mirl::platform::dispatch
