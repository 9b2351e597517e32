#include "platform/files/write_behind.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/files/files_test_support.h"
#include "platform/files/pending_file.h"

namespace mirl::platform::files {
namespace {

using testing::readText;
using testing::ScratchFolder;

// Write-back runs while the file grows and while it is committed and
// named; what gets the name is exactly what was written.
TEST(WriteBehindTest, AFileWrittenBackAsItGrowsHoldsExactlyItsBytes) {
    const ScratchFolder folder;
    std::string expected;
    {
        PendingFile file(folder / "video.mp4");
        WriteBehind writeBehind(file.descriptor());
        std::string piece(1024 * 1024 + 7, '\0');
        for (int round = 0; round < 40; ++round) {
            for (std::size_t i = 0; i < piece.size(); ++i)
                piece[i] = static_cast<char>('a' + (i + round) % 26);
            ASSERT_EQ(::write(file.descriptor(), piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            writeBehind.appended(piece.size());
            expected += piece;
        }
        file.commit(CommitMode::exclusive);
    }
    EXPECT_TRUE(readText(folder / "video.mp4") == expected);
}

}  // namespace
}  // namespace mirl::platform::files
