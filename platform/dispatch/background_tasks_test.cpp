#include "platform/dispatch/background_tasks.h"

#include <gtest/gtest.h>

#include <chrono>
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
    EXPECT_GE(BackgroundTasks::workerCount(), 2u);
}

}  // namespace
}  // namespace mirl::platform::dispatch
