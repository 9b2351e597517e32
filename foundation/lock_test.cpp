#include "foundation/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/read_write_lock.h"

namespace mirl {
namespace {

TEST(LockTest, ConcurrentIncrementsThroughWithLockAreNeverLost) {
    Atomic<int> counter(0);
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) counter.withLock([](int& value) { ++value; });
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter.get(), 200000);
}

TEST(LockTest, ThrowingClosureLeavesTheLockFree) {
    Lock lock;
    EXPECT_THROW(lock.withLock([]() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_EQ(lock.withLock([] { return 7; }), 7);

    Atomic<int> value(1);
    EXPECT_THROW(value.withLock([](int& v) {
        v = 2;
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(value.get(), 2);
}

TEST(LockTest, WithLockReturnsTheClosureResultAndChangesAreVisible) {
    Atomic<std::vector<int>> list;
    bool changed = list.withLock([](std::vector<int>& items) {
        items.push_back(3);
        return true;
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(list.get(), std::vector<int>{3});
    list.set({1, 2});
    EXPECT_EQ(list.get().size(), 2u);
}

TEST(LockTest, ReadWriteAtomicTestAndSetSucceedsExactlyOnce) {
    ReadWriteAtomic<bool> flag(false);
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            bool won = flag.withWriteLock([](bool& isSet) {
                if (isSet) return false;
                isSet = true;
                return true;
            });
            if (won) ++winners;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
}

TEST(LockTest, ReadWriteLockRunsBodyExclusively) {
    ReadWriteLock lock;
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) lock.write([&] { ++shared; });
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared, 80000);
}

}  // namespace
}  // namespace mirl
