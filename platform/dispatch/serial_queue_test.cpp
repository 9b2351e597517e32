/*
 * Checks the queue's ordering, result passing and shutdown. The tasks write plain, unsynchronised
 * locals, which the test reads only after a sync() or the destructor has waited for those writes.
 */
#include "platform/dispatch/serial_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace mirl::platform::dispatch {
namespace {

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrderOffTheCallingThread) {
    SerialQueue queue("test.serial");
    EXPECT_EQ(queue.label(), "test.serial");
    std::vector<int> order;
    int running = 0;
    bool overlapped = false;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // A second task starting before the decrement below would raise running to 2.
            if (++running > 1) overlapped = true;
            order.push_back(i);
            --running;
        });
    }
    // Queued behind the 200 posts, so its return means they have finished and order can be read
    // here.
    const bool onQueue = queue.sync([&] { return queue.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueueTest, SyncReturnsValuesAndRethrows) {
    SerialQueue queue("test.sync");
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    // Nested sync on the same queue runs inline instead of deadlocking.
    EXPECT_EQ(queue.sync([&] { return queue.sync([] { return 7; }); }), 7);
}

TEST(SerialQueueTest, DestructionRunsWhatIsQueued) {
    int ran = 0;
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 50; ++i) queue.async([&] { ++ran; });
    }
    // Leaving the block joined the worker, so ran is final.
    EXPECT_EQ(ran, 50);
}

}  // namespace
}  // namespace mirl::platform::dispatch
