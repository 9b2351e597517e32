#include "platform/dispatch/thread_reaper.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "platform/dispatch/testing/running_threads.h"

namespace mirl::platform::dispatch {
namespace {

// The threads running now, after the ones a sanitizer starts beside the
// first thread of the program.
std::size_t threadsBefore() {
    std::thread([] {}).join();
    return testing::runningThreads();
}
using testing::runningThreads;

// A worker that is handed its own std::thread and gives it to the reaper,
// as an object destroyed on its own worker does, then works on until
// `release` opens.
struct SelfOwnedWorker {
    std::promise<std::thread> handle;
    std::latch adopted{1};
    std::latch release{1};

    void start() {
        auto future = handle.get_future();
        std::thread worker([this, future = std::move(future)]() mutable {
            ThreadReaper::adopt(future.get());
            adopted.count_down();
            release.wait();
        });
        handle.set_value(std::move(worker));
        adopted.wait();
    }
};

TEST(ThreadReaperTest, JoinsAWorkerThatAdoptedItselfOnceItEnds) {
    ASSERT_EQ(ThreadReaper::joinAll(), 0u);
    const std::size_t before = threadsBefore();
    SelfOwnedWorker worker;
    worker.start();
    EXPECT_EQ(ThreadReaper::pending(), 1u);
    worker.release.count_down();
    EXPECT_EQ(ThreadReaper::joinAll(), 0u);
    EXPECT_EQ(ThreadReaper::pending(), 0u);
    EXPECT_EQ(runningThreads(), before);
}

TEST(ThreadReaperTest, JoinAllReportsAWorkerThatHasNotEndedAndJoinsItLater) {
    SelfOwnedWorker worker;
    worker.start();
    EXPECT_EQ(ThreadReaper::joinAll(std::chrono::milliseconds(0)), 1u);
    worker.release.count_down();
    EXPECT_EQ(ThreadReaper::joinAll(), 0u);
    EXPECT_EQ(ThreadReaper::pending(), 0u);
}

TEST(ThreadReaperTest, TakesWorkersFromOtherThreadsAndStartsAnewAfterJoinAll) {
    const std::size_t before = threadsBefore();
    for (int round = 0; round < 3; ++round) {
        std::latch release(1);
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i) workers.emplace_back([&release] { release.wait(); });
        for (auto& worker : workers) ThreadReaper::adopt(std::move(worker));
        ThreadReaper::adopt(std::thread());  // nothing to join
        EXPECT_EQ(ThreadReaper::pending(), 4u) << "round " << round;
        release.count_down();
        EXPECT_EQ(ThreadReaper::joinAll(), 0u) << "round " << round;
        EXPECT_EQ(runningThreads(), before) << "round " << round;
    }
}

}  // namespace
}  // namespace mirl::platform::dispatch
