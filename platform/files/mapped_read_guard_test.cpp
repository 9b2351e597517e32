#include "platform/files/mapped_read_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/files/files_test_support.h"
#include "platform/files/read_only_mapping.h"

namespace mirl::platform::files {
namespace {

using testing::ScratchFolder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

constexpr std::size_t page = 4096;

std::uint8_t touch(const std::uint8_t* byte) {
    return *static_cast<const volatile std::uint8_t*>(byte);
}

// A file of four pages, mapped whole, then cut to a page and a half: the
// third and fourth pages are gone.
class ShortenedMappingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        descriptor_ = ::open((folder_ / "media").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(descriptor_, 0);
        std::vector<std::uint8_t> bytes(4 * page);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        ASSERT_EQ(::write(descriptor_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        mapping_.emplace(descriptor_, 0, bytes.size());
        ASSERT_EQ(::ftruncate(descriptor_, page + page / 2), 0);
    }
    void TearDown() override {
        mapping_.reset();
        ::close(descriptor_);
    }
    std::span<const std::uint8_t> pages(std::size_t first, std::size_t count) const {
        return mapping_->bytes().subspan(first * page, count * page);
    }
    // Sums `range` under a guard over `guarded`.
    bool sumGuarded(std::span<const std::uint8_t> guarded, std::span<const std::uint8_t> range,
                    unsigned& sum) const {
        sum = 0;
        auto step = [&] {
            for (const std::uint8_t& byte : range) sum += touch(&byte);
        };
        return readMappedGuarded(guarded, step);
    }

    ScratchFolder folder_;
    int descriptor_ = -1;
    std::optional<ReadOnlyMapping> mapping_;
};

TEST_F(ShortenedMappingTest, AReadPastTheNewEndIsReportedAndTheNextReadStillWorks) {
    const struct {
        std::size_t first, count;
        bool whole;
    } cases[] = {
        {0, 1, true},                 // before the new end
        {1, 1, true},                 // the page the end falls in: its tail reads as zeros
        {2, 1, false},                // wholly past the end
        {0, 4, false},                // runs into it
        {3, 1, false}, {0, 2, true},  // a read after faults still works: the signal is open again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first * 10 + c.count);
        unsigned sum = 0;
        const auto range = pages(c.first, c.count);
        EXPECT_EQ(sumGuarded(range, range, sum), c.whole);
    }
    unsigned sum = 0;
    ASSERT_TRUE(sumGuarded(pages(0, 1), pages(0, 1), sum));
    // 1 + 2 + ... + 255 + 0, sixteen times over a page.
    EXPECT_EQ(sum, 16u * (255u * 256u / 2u));
}

TEST_F(ShortenedMappingTest, AnExceptionFromTheStepPassesThrough) {
    auto step = [] { throw std::runtime_error("step"); };
    EXPECT_THROW(readMappedGuarded(pages(0, 4), step), std::runtime_error);
    unsigned sum = 0;
    EXPECT_FALSE(sumGuarded(pages(0, 4), pages(3, 1), sum));
}

// Faults no guard of the faulting thread covers end the process as they
// would without the guard: by SIGBUS, or through the sanitizer's report
// where it handled SIGBUS first.
TEST_F(ShortenedMappingTest, FaultsOutsideAGuardStillEndTheProcess) {
    const auto gone = pages(3, 1).data();
    const auto died = [](int status) {
        if (addressSanitizer) return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
    };
    const char* const report = addressSanitizer ? "BUS on unknown address" : "";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsigned sum = 0;
    // No guard at all, after guarded reads have installed the handler.
    EXPECT_EXIT(
        {
            sumGuarded(pages(0, 1), pages(0, 1), sum);
            sumGuarded(pages(0, 4), pages(3, 1), sum);
            touch(gone);
        },
        died, report);
    // Inside a guard over other pages.
    EXPECT_EXIT(sumGuarded(pages(0, 2), pages(3, 1), sum), died, report);
    // After a guarded step threw.
    EXPECT_EXIT(
        {
            auto step = [] { throw std::runtime_error("step"); };
            try {
                readMappedGuarded(pages(0, 4), step);
            } catch (const std::runtime_error&) {
            }
            touch(gone);
        },
        died, report);
    // While another thread is inside a guard over the very same pages.
    const auto whileAnotherThreadIsGuarded = [&] {
        std::atomic<bool> inside{false};
        std::atomic<bool> leave{false};
        std::thread guarded([&] {
            auto step = [&] {
                inside = true;
                while (!leave) std::this_thread::yield();
            };
            readMappedGuarded(pages(0, 4), step);
        });
        while (!inside) std::this_thread::yield();
        touch(gone);
        leave = true;
        guarded.join();
    };
    EXPECT_EXIT(whileAnotherThreadIsGuarded(), died, report);
}

}  // namespace
}  // namespace mirl::platform::files
