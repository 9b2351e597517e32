// Cross-checks against an independent implementation of the container in
// Python (testdata/mirl_container.py): each side must open what the other
// wrote, byte for byte.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_stream_writer.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using testing::fastRounds;
using testing::password;

// Runs the Python implementation as a child process on files in the test's temporary folder.
class InteropTest : public testing::TemporaryFolderTest {
  protected:
    // The password goes in on standard input, not on the command line. pclose() waits for the
    // script to end, so its output file can be read as soon as this returns. The result is the
    // exit code, or -1 when the pipe could not be opened or the process did not exit normally.
    int runReference(const std::string& arguments, const std::string& secret = password) {
        const std::string command =
            "python3 '" MIRL_TEST_DATA_DIR "/mirl_container.py' " + arguments;
        std::FILE* pipe = ::popen(command.c_str(), "w");
        if (!pipe) return -1;
        std::fprintf(pipe, "%s\n", secret.c_str());
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // popen() hands the command to a shell; the quotes keep a path with spaces as one argument.
    std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }
};

TEST_F(InteropTest, ReferenceDecryptsOurContainers) {
    // An empty file, exactly one full chunk, and three full chunks with a fourth of a single byte.
    for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{3 * 65536 + 1}}) {
        const auto plain = testing::patternBytes(size);
        testing::writeFile(path("a.mp4"), plain);
        testing::seal(path("a.mp4"), path("a.mirl"), 65536, true);
        ASSERT_EQ(runReference("decrypt " + quoted(path("a.mirl")) + " " + quoted(path("b"))), 0);
        EXPECT_EQ(testing::readFile(path("b")), plain) << size;

        // The same bytes go through the stream writer too, which is told the total size before any
        // data arrives.
        auto writer =
            format::makeStreamWriter(path("s.mp4.mirl"), password, size, true, 65536, fastRounds);
        writer->append(plain);
        writer->finish();
        ASSERT_EQ(runReference("decrypt " + quoted(path("s.mp4.mirl")) + " " + quoted(path("c"))),
                  0);
        EXPECT_EQ(testing::readFile(path("c")), plain) << size;
    }
    // a.mirl is still the container from the last round, with 196609 bytes of plaintext.
    EXPECT_NE(runReference("decrypt " + quoted(path("a.mirl")) + " " + quoted(path("d")),
                           "some other password"),
              0);
}

TEST_F(InteropTest, WeOpenReferenceContainers) {
    // 262221 bytes: two full chunks of 131072 and a last one of 77.
    const auto plain = testing::patternBytes(2 * 131072 + 77);
    testing::writeFile(path("a.mkv"), plain);
    ASSERT_EQ(runReference("encrypt " + quoted(path("a.mkv")) + " " + quoted(path("r.mirl")) +
                               " --chunk-size 131072 --rounds 100000 --extension mkv",
                           "caf\u00E9 password"),
              0);
    // No password is passed here: the extension and chunk size come from the header alone.
    const auto header = format::inspect(path("r.mirl"));
    EXPECT_EQ(header.originalExtension, "mkv");
    EXPECT_EQ(header.chunkSize, 131072u);
    // A decomposed spelling of the same password opens it.
    format::decrypt(path("r.mirl"), path("back.mkv"), "cafe\u0301 password");
    EXPECT_EQ(testing::readFile(path("back.mkv")), plain);
    (void)fastRounds;
}

}  // namespace
}  // namespace mirl
