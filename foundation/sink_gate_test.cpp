/*
 * Exercises the gate with real threads: the order of a queued change and later lines, mutual
 * exclusion under load, and recovery after a line throws. Promises and polling fix the order of
 * events where a test depends on it, so no case relies on sleeping for a set time.
 */
#include "foundation/sink_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirl {
namespace {

// Records the order in which lines and changes ran.
struct Transcript {
    // Lines and changes append from different threads; the tests read events without the lock only
    // after joining them all.
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string event) {
        std::lock_guard guard(mutex);
        events.push_back(std::move(event));
    }
};

// Polls without a time limit, so a condition that never comes true hangs the test instead of
// failing it.
void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::yield();
}

TEST(SinkGateTest, AWaitingChangeGoesAheadOfLinesThatCameAfterIt) {
    SinkGate gate;
    Transcript transcript;
    std::promise<void> firstEntered, releaseFirst;
    std::thread first([&] {
        gate.passLine([&] {
            firstEntered.set_value();
            // Keeps the first line in progress until the change and the writers have been started.
            releaseFirst.get_future().wait();
            transcript.add("line 1");
        });
    });
    firstEntered.get_future().wait();
    std::thread changer([&] { gate.change([&] { transcript.add("change"); }); });
    // The count reaches 1 only once the change is registered, so the writers started below cannot
    // get ahead of it.
    waitUntil([&] { return gate.changesWaiting() == 1; });
    // Busy writers: every one of their lines arrives after the change queued.
    std::atomic<int> started{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&] {
            // Counted just before the call, so a writer may not have reached the gate yet. The
            // expected order holds either way, because the queued change blocks late arrivals too.
            ++started;
            gate.passLine([&] { transcript.add("later line"); });
        });
    }
    waitUntil([&] { return started == 3; });
    releaseFirst.set_value();
    first.join();
    changer.join();
    for (std::thread& writer : writers) writer.join();
    // One first line, one change and three later lines; the three are alike, so their own order is
    // not checked.
    ASSERT_EQ(transcript.events.size(), 5u);
    EXPECT_EQ(transcript.events[0], "line 1");
    EXPECT_EQ(transcript.events[1], "change");
}

TEST(SinkGateTest, LinesFromManyThreadsNeverOverlap) {
    SinkGate gate;
    std::atomic<int> inside{0}, overlaps{0}, lines{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                gate.passLine([&] {
                    // fetch_add returns the value before the addition, so anything above 0 means
                    // another line was already inside.
                    if (inside.fetch_add(1) > 0) ++overlaps;
                    ++lines;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    // Runs on the main thread while the writers are busy, so changes and lines really compete.
    for (int n = 0; n < 100; ++n) {
        gate.change([&] {
            if (inside > 0) ++overlaps;
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(overlaps, 0);
    // 4 threads with 2000 lines each: none may be lost.
    EXPECT_EQ(lines, 8000);
}

TEST(SinkGateTest, ALineThatThrowsStillOpensTheGate) {
    SinkGate gate;
    EXPECT_THROW(gate.passLine([] { throw std::runtime_error("sink failed"); }),
                 std::runtime_error);
    bool changed = false;
    // If the exception had left the line marked as in progress, this call would wait forever.
    gate.change([&] { changed = true; });
    gate.passLine([] {});
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace mirl
