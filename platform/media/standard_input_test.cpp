// The kept bytes of a pipe: every reader reads them from the first byte,
// goes back within them, and is told plainly when it wants bytes that were
// dropped to keep within the bound.
#include "platform/media/standard_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace mirl::platform::media {
namespace {

// Byte i of the stream is i * 7 mod 251, so a misplaced byte shows.
uint8_t byteAt(int64_t i) { return static_cast<uint8_t>((i * 7) % 251); }

class PipeFeed {
  public:
    explicit PipeFeed(int64_t length) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        readEnd = ends[0];
        writer_ = std::thread([fd = ends[1], length] {
            std::vector<uint8_t> block(4096);
            for (int64_t at = 0; at < length;) {
                const auto count = static_cast<size_t>(std::min<int64_t>(4096, length - at));
                for (size_t i = 0; i < count; ++i) block[i] = byteAt(at + static_cast<int64_t>(i));
                const ssize_t n = ::write(fd, block.data(), count);
                if (n <= 0) break;
                at += n;
            }
            ::close(fd);
        });
    }
    ~PipeFeed() {
        ::close(readEnd);
        writer_.join();
    }
    int readEnd = -1;

  private:
    std::thread writer_;
};

// Reads `count` bytes from `position` the way a demuxer does, in pieces.
std::vector<uint8_t> readAll(StandardInput& input, int64_t position, int64_t count,
                             int* last = nullptr, std::optional<MediaError>* failure = nullptr) {
    std::vector<uint8_t> out;
    std::optional<MediaError> error;
    while (static_cast<int64_t>(out.size()) < count) {
        uint8_t buffer[3000];
        const int want = static_cast<int>(std::min<int64_t>(sizeof buffer, count - out.size()));
        const int n = input.read(position, buffer, want, nullptr, error);
        if (n <= 0) {
            if (last) *last = n;
            if (failure) *failure = error;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
        position += n;
    }
    return out;
}

TEST(StandardInputTest, ReadersReadFromTheFirstByteAndGoBackWithinWhatIsKept) {
    const int64_t length = 3 * (int64_t{1} << 20) + 123;
    PipeFeed feed(length);
    StandardInput input(feed.readEnd, int64_t{64} << 20);
    // One reader takes it all; a second one, and a seek back, find it kept.
    int last = 0;
    const auto first = readAll(input, 0, length + 10, &last);
    ASSERT_EQ(static_cast<int64_t>(first.size()), length);
    EXPECT_EQ(last, AVERROR_EOF);
    EXPECT_EQ(input.end(), length);
    for (const int64_t at : {int64_t{0}, int64_t{1} << 20, length - 5}) {
        const auto again = readAll(input, at, 5);
        ASSERT_EQ(again.size(), 5u) << at;
        for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(again[static_cast<size_t>(i)], byteAt(at + i));
    }
    for (int64_t i = 0; i < length; i += 9973) EXPECT_EQ(first[static_cast<size_t>(i)], byteAt(i));
}

TEST(StandardInputTest, BytesBeforeTheBoundAreDroppedAndAReadThereSaysWhy) {
    const int64_t chunk = int64_t{1} << 20;
    PipeFeed feed(6 * chunk);
    StandardInput input(feed.readEnd, 2 * chunk);
    ASSERT_EQ(static_cast<int64_t>(readAll(input, 0, 6 * chunk).size()), 6 * chunk);
    // The newest bytes stay, at least the bound of them, in whole pieces.
    EXPECT_LE(input.end() - input.keptStart(), 3 * chunk);
    EXPECT_GE(input.end() - input.keptStart(), 2 * chunk);
    const auto kept = readAll(input, input.keptStart(), 4);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0], byteAt(input.keptStart()));

    int last = 0;
    std::optional<MediaError> failure;
    EXPECT_TRUE(readAll(input, 0, 4, &last, &failure).empty());
    EXPECT_EQ(last, AVERROR(ESPIPE));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), MediaError::Kind::unseekableSource);
    EXPECT_EQ(failure->description(),
              "Standard input cannot go back that far: only its last 2 MB are kept.");
}

TEST(StandardInputTest, AReaderWaitingOnASilentPipeStopsWhenInterrupted) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    StandardInput input(ends[0], int64_t{1} << 20);
    std::atomic<int> polls{0};
    std::optional<MediaError> failure;
    uint8_t byte = 0;
    // Nothing is written: the reader comes back once it is told to stop.
    const int n = input.read(
        0, &byte, 1, [&] { return ++polls > 3; }, failure);
    EXPECT_EQ(n, AVERROR_EXIT);
    EXPECT_FALSE(failure);
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace mirl::platform::media
