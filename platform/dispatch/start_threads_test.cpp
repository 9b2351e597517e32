#include "platform/dispatch/start_threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include "platform/dispatch/background_tasks.h"

namespace mirl::platform::dispatch {
namespace {

// The address space mapped now, as the limit counts it.
rlim_t mappedBytes() {
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)));
}

// Runs `body` in a child process whose address space may grow by `room`
// only, so that a thread (which reserves its whole stack) cannot be had;
// returns the child's wait status. The body's return value is its exit code.
int underAnAddressSpaceLimit(rlim_t room, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{mappedBytes() + room, mappedBytes() + room};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

#if defined(MIRL_ADDRESS_SANITIZER)
#define MIRL_SKIP_UNDER_ASAN() GTEST_SKIP() << "the sanitizer's own mappings need more room"
#else
#define MIRL_SKIP_UNDER_ASAN() (void)0
#endif

constexpr rlim_t kNoRoomForAThread = rlim_t{2} << 20;

TEST(StartThreadsTest, ThreadsThatCannotBeHadEndTheStartingWithoutEndingTheProcess) {
    MIRL_SKIP_UNDER_ASAN();
    const int status = underAnAddressSpaceLimit(kNoRoomForAThread, [] {
        std::vector<std::thread> threads;
        std::atomic<int> ran{0};
        const auto failure = startThreads(threads, 8, [&](std::size_t) { ++ran; });
        const std::size_t started = threads.size();
        for (auto& thread : threads) thread.join();
        if (!failure) return 1;
        if (started >= 8 || ran != static_cast<int>(started)) return 2;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<std::thread> threads;
    std::atomic<int> ran{0};
    EXPECT_FALSE(startThreads(threads, 3, [&](std::size_t i) { ran += static_cast<int>(i) + 1; }));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ran, 6);
}

// A pool that could start no worker at all still does the work, on the
// caller, instead of losing it.
TEST(StartThreadsTest, BackgroundWorkWithoutAWorkerIsDoneByTheCaller) {
    MIRL_SKIP_UNDER_ASAN();
    const int status = underAnAddressSpaceLimit(kNoRoomForAThread, [] {
        std::atomic<bool> done{false};
        BackgroundTasks::run([&] { done = true; });
        if (BackgroundTasks::workerCount() != 0) return 3;
        return done ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mirl::platform::dispatch
