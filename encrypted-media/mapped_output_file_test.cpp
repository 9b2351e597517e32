/*
 * Checks the mapping against real temporary files. One test tries ranges at and past the end, then
 * writes a byte through a prepared span and reads it back from the file. The other opens files
 * that cannot be mapped and expects isMapped() to be false.
 */
#include "encrypted-media/mapped_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

using EncryptedMediaFormat::MappedOutputFile;

class MappedOutputFileTest : public testing::TemporaryFolderTest {
  protected:
    int create(int mode, off_t length) {
        const int fd = ::open(path("out").c_str(), mode | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::ftruncate(fd, length), 0);
        return fd;
    }
};

TEST_F(MappedOutputFileTest, RangesStayInsideTheFile) {
    const int fd = create(O_RDWR, 10000);
    MappedOutputFile mapped(fd, 10000);
    ASSERT_TRUE(mapped.isMapped());
    EXPECT_EQ(mapped.range(0, 10000).size(), 10000u);
    EXPECT_EQ(mapped.prepare(9000, 1000).size(), 1000u);
    constexpr auto huge = std::numeric_limits<std::size_t>::max();
    // The first range passes the end by one byte and the second starts behind it. The last two
    // would wrap to a small number if offset and length were added.
    for (auto [offset, length] : std::vector<std::pair<std::uint64_t, std::size_t>>{
             {9000, 1001}, {10001, 0}, {1, huge}, {huge, 2}}) {
        EXPECT_TRUE(mapped.range(offset, length).empty()) << offset << " " << length;
        EXPECT_TRUE(mapped.prepare(offset, length).empty()) << offset << " " << length;
    }
    // What goes through the mapping is in the file once it is let go.
    mapped.prepare(4090, 12)[0] = 0x5A;
    // With 4096-byte pages this drops the page holding byte 4090 before unmap() and before the
    // file is read.
    mapped.releaseBefore(8192);
    mapped.unmap();
    EXPECT_FALSE(mapped.isMapped());
    EXPECT_TRUE(mapped.range(0, 1).empty());
    EXPECT_EQ(testing::readFile(path("out"))[4090], 0x5A);
    ::close(fd);
}

// Writers then go through the descriptor.
TEST_F(MappedOutputFileTest, WriteOnlyOrEmptyFilesStayUnmapped) {
    const int writeOnly = create(O_WRONLY, 4096);
    EXPECT_FALSE(MappedOutputFile(writeOnly, 4096).isMapped());
    ::close(writeOnly);
    const int empty = create(O_RDWR, 0);
    EXPECT_FALSE(MappedOutputFile(empty, 0).isMapped());
    ::close(empty);
}

}  // namespace
}  // namespace mirl
