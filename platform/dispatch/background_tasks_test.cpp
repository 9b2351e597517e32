/*
 * Checks that work runs on a pool thread, that its value or exception comes back on the main
 * thread, and how the pool shuts down. The first three tests use the process's shared pool and
 * turn the run loop until the continuation has set a local. Those locals are captured by
 * reference, so a test must see the delivery before it returns. The shutdown tests run in child
 * processes, since a pool that was shut down takes no more work.
 */
#include "platform/dispatch/background_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/dispatch/dispatch_test_support.h"
#include "platform/dispatch/run_loop.h"

namespace mirl::platform::dispatch {
namespace {

using namespace std::chrono_literals;
using BackgroundTasksTest = DispatchTest;

TEST_F(BackgroundTasksTest, RunsWorkOffTheMainThreadAndDeliversOnIt) {
    std::optional<std::thread::id> workThread;
    std::optional<int> result;
    BackgroundTasks::run(
        [&] {
            workThread = std::this_thread::get_id();
            return 6 * 7;
        },
        [&](Outcome<int> outcome) {
            EXPECT_TRUE(MainQueue::isMainThread());
            result = outcome.value();
        });
    // The continuation is posted only after the work has returned, so once result is set,
    // workThread has been written and can be read without a lock.
    ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, 10s));
    EXPECT_EQ(*result, 42);
    EXPECT_NE(*workThread, std::this_thread::get_id());
}

TEST_F(BackgroundTasksTest, AFailureReachesTheMainQueueAsAnOutcome) {
    std::optional<std::string> message;
    BackgroundTasks::run([]() -> std::string { throw std::runtime_error("disk gone"); },
                         [&](Outcome<std::string> outcome) {
                             EXPECT_FALSE(outcome.succeeded());
                             try {
                                 // value() rethrows the exception caught on the worker with its
                                 // type kept, which is why the catch for runtime_error can match.
                                 outcome.value();
                             } catch (const std::runtime_error& error) {
                                 message = error.what();
                             }
                         });
    ASSERT_TRUE(RunLoop::runUntil([&] { return message.has_value(); }, 10s));
    EXPECT_EQ(*message, "disk gone");
}

TEST_F(BackgroundTasksTest, VoidWorkCompletesWithMonostate) {
    bool done = false;
    BackgroundTasks::run([] {},
                         [&](Outcome<std::monostate> outcome) { done = outcome.succeeded(); });
    EXPECT_TRUE(RunLoop::runUntil([&] { return done; }, 10s));
    // The pool asks for 2 to 8 threads, so even a hardware_concurrency of 0 or 1 leads to two,
    // provided both could be started.
    EXPECT_GE(BackgroundTasks::workerCount(), 2u);
}

// In a process of its own: the shutdown ends the shared pool for good.
TEST(BackgroundTasksDeathTest, ShutdownWaitsForRunningWorkAndDropsTheRest) {
    // The threadsafe style runs the test binary again for the child. A plain fork would copy only
    // the calling thread, leaving a pool already in use without its workers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::size_t workers = BackgroundTasks::workerCount();
            std::atomic<bool> released{false};
            std::atomic<std::size_t> started{0};
            std::atomic<std::size_t> finished{0};
            for (std::size_t i = 0; i < workers * 2; ++i) {
                BackgroundTasks::run([&] {
                    // A started task blocks until released, so a count equal to the workers means
                    // each worker holds one task. With 8 workers, 16 tasks are submitted, 8 start
                    // and 8 stay queued.
                    ++started;
                    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++finished;
                });
            }
            while (started < workers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::thread releaser([&] {
                // The delay lets shutdown empty the queue while the workers are still blocked.
                // Released earlier, they would go on to the queued tasks and finish more than one
                // each.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                released = true;
            });
            BackgroundTasks::shutdown();
            const std::size_t done = finished;
            BackgroundTasks::run([&] { ++finished; });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            releaser.join();
            std::exit(done == workers && finished == workers ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A task that does not end holds the shutdown only up to its limit, which
// says how many were left running (the idle workers end at once).
TEST(BackgroundTasksDeathTest, ShutdownGivesUpOnATaskThatDoesNotEndAtItsLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started{false};
            std::atomic<bool> released{false};
            BackgroundTasks::run([&] {
                // Set from inside the task, so the shutdown meets it running. A task still in the
                // queue would be dropped and the count left would be 0, not 1.
                started = true;
                while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::size_t left = BackgroundTasks::shutdown(std::chrono::seconds(2));
            released = true;
            // The hung worker is never joined: leave without the statics.
            std::_Exit(left == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mirl::platform::dispatch
