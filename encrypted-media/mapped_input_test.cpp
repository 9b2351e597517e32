#include "encrypted-media/mapped_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

class MappedInputTest : public testing::TemporaryFolderTest {};

// Every chunk read through the windows holds the file's bytes, whatever the
// chunk size (page multiple or not), the window size and the order: in
// order, with a chunk read late after the windows moved past it, and from
// several threads at once.
TEST_F(MappedInputTest, ChunksHoldTheFilesBytes) {
    const struct {
        std::uint64_t chunkSize, chunksPerWindow, length;
    } cases[] = {
        {65536, 1, 5 * 65536},             // a window per chunk
        {65536, 3, 10 * 65536 + 17},       // a short last chunk and window
        {65536 + 1000, 3, 9 * 66536 + 1},  // windows start inside a page
        {12288, 16, 12288 * 2},            // one window holds everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunkSize) + " x " + std::to_string(c.chunksPerWindow));
        const auto plain = testing::patternBytes(c.length, static_cast<std::uint32_t>(c.chunkSize));
        testing::writeFile(path("plain"), plain);
        const int fd = ::open(path("plain").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::uint64_t count = (c.length + c.chunkSize - 1) / c.chunkSize;
        const auto expected = [&](std::uint64_t index) {
            const std::uint64_t start = index * c.chunkSize;
            const auto end = std::min<std::uint64_t>(c.length, start + c.chunkSize);
            return std::vector<std::uint8_t>(plain.begin() + static_cast<std::ptrdiff_t>(start),
                                             plain.begin() + static_cast<std::ptrdiff_t>(end));
        };
        const auto holds = [&](MappedInput& input, std::uint64_t index) {
            const auto chunk = input.chunk(index);
            return std::vector<std::uint8_t>(chunk.bytes.begin(), chunk.bytes.end()) ==
                   expected(index);
        };
        {
            MappedInput input(fd, c.length, c.chunkSize, c.chunksPerWindow);
            for (std::uint64_t index = 0; index < count; ++index)
                EXPECT_TRUE(holds(input, index)) << index;
            EXPECT_TRUE(holds(input, 0));
        }
        {
            MappedInput input(fd, c.length, c.chunkSize, c.chunksPerWindow);
            constexpr unsigned threads = 4;
            std::vector<int> wrong(threads, 0);
            std::vector<std::thread> readers;
            for (unsigned t = 0; t < threads; ++t) {
                readers.emplace_back([&, t] {
                    for (std::uint64_t index = t; index < count; index += threads)
                        wrong[t] += holds(input, index) ? 0 : 1;
                });
            }
            for (auto& reader : readers) reader.join();
            for (unsigned t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << t;
        }
        ::close(fd);
    }
}

}  // namespace
}  // namespace mirl
