/*
 * Drives the stream writer against real files and reads its containers back with the ordinary
 * reader. The fixture runs each case on unnamed and on hidden named output files, in a fresh
 * folder. Since the folder starts empty, listing it shows whether a finished, failed, cancelled or
 * released writer left anything beside the expected output. One case also changes process-wide
 * limits and has to restore them before it ends.
 */
#include "encrypted-media/encrypted_media_stream_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using testing::fastRounds;
using testing::password;
using testing::smallChunk;

class StreamWriterTest : public testing::FileKindTest {
  protected:
    // Takes a name inside the test's folder; total is the announced plaintext length that the
    // appended pieces must add up to.
    std::unique_ptr<EncryptedMediaStreamWriter> make(const std::string& name, std::uint64_t total,
                                                     bool overwrite = false) {
        return format::makeStreamWriter(path(name), password, total, overwrite, smallChunk,
                                        fastRounds);
    }
    std::vector<std::uint8_t> plaintextOf(const std::string& name) {
        return testing::plaintextOf(path(name));
    }
};

TEST_P(StreamWriterTest, EmptyStreamGivesAHeaderOnlyContainer) {
    auto writer = make("clip.mp4.mirl", 0);
    writer->finish();
    // The container is just the 128-byte header: with no plaintext there is no chunk, not even an
    // empty one with a tag.
    EXPECT_EQ(fs::file_size(path("clip.mp4.mirl")), 128u);
    EXPECT_EQ(format::inspect(path("clip.mp4.mirl")).originalExtension, "mp4");
    EXPECT_TRUE(plaintextOf("clip.mp4.mirl").empty());
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("clip.mp4.mirl"));
}

// Chunks are cut at multiples of the chunk size of the accepted stream,
// whatever the sizes of the pieces (the whole stream at once seals more
// chunks on several threads than there are buffers for them).
TEST_P(StreamWriterTest, PieceSizesDoNotChangeTheChunks) {
    // Eleven full chunks and a last one of 1000 bytes: 721896 bytes in twelve chunks.
    const auto plain = testing::patternBytes(11 * smallChunk + 1000);
    // Single bytes fill a chunk slowly, three chunks at once end on a boundary, 70001 bytes run
    // 4465 past one, and the last piece is the whole stream.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3 * smallChunk}, std::size_t{70001}, plain.size()}) {
        const std::string name = "p" + std::to_string(piece) + ".mirl";
        auto writer = make(name, plain.size());
        for (std::size_t at = 0; at < plain.size(); at += piece)
            writer->append(std::span(plain).subspan(at, std::min(piece, plain.size() - at)));
        EXPECT_EQ(writer->acceptedBytes(), plain.size());
        writer->finish();
        // Header, plaintext and a 16-byte tag for each of the twelve chunks: 128 + 721896 + 192 =
        // 722216 bytes.
        EXPECT_EQ(fs::file_size(path(name)), 128 + plain.size() + 12 * 16);
        EXPECT_EQ(plaintextOf(name), plain);
    }
    // Removing .mirl from p1.mirl leaves no inner extension to record.
    EXPECT_EQ(format::inspect(path("p1.mirl")).originalExtension, "");
}

TEST_P(StreamWriterTest, LengthIsEnforced) {
    auto writer = make("a.mirl", 10);
    writer->append(testing::patternBytes(6));
    // 6 + 5 would pass the announced 10. The piece is refused whole, so the count stays at 6 and
    // the file stays in place.
    EXPECT_MEDIA_ERROR(writer->append(testing::patternBytes(5)), invalidHeader);
    EXPECT_EQ(writer->acceptedBytes(), 6u);
    const fs::path temporary = writer->temporaryURL();
    if (named()) {
        EXPECT_TRUE(fs::exists(temporary));
        // rfind from position 0 can match only at the start, so this tests the hidden name's
        // prefix and leaves its ending open.
        EXPECT_EQ(temporary.filename().string().rfind(".a.mirl.", 0), 0u);
        EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    } else {
        EXPECT_TRUE(temporary.empty());
        EXPECT_TRUE(testing::folderEntries(folder_).empty());
    }
    // Finishing at 6 of 10 bytes fails and also discards the file. After that the writer takes
    // nothing more, not even a byte that would still fit the length.
    EXPECT_MEDIA_ERROR(writer->finish(), invalidHeader);
    EXPECT_TRUE(writer->temporaryURL().empty());
    EXPECT_TRUE(testing::folderEntries(folder_).empty());
    EXPECT_MEDIA_ERROR(writer->append(testing::patternBytes(1)), invalidHeader);
    writer->cancel();
    EXPECT_TRUE(testing::folderEntries(folder_).empty());
}

TEST_P(StreamWriterTest, AfterFinishOrCancelNothingIsAccepted) {
    auto finished = make("a.mirl", 1);
    finished->append(testing::patternBytes(1));
    finished->finish();
    EXPECT_MEDIA_ERROR(finished->append(testing::patternBytes(1)), invalidHeader);
    EXPECT_MEDIA_ERROR(finished->finish(), invalidHeader);
    // Cancelling after a successful finish must leave the committed output alone.
    finished->cancel();
    EXPECT_TRUE(fs::exists(path("a.mirl")));

    auto cancelled = make("b.mirl", 5);
    cancelled->append(testing::patternBytes(2));
    cancelled->cancel();
    EXPECT_MEDIA_ERROR(cancelled->finish(), invalidHeader);
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mirl"));
}

TEST_P(StreamWriterTest, ReleaseWithoutFinishRemovesTheTemporaryFile) {
    {
        // The inner scope ends the writer's life with two of three chunks appended, so its
        // destructor does the cleaning up.
        auto writer = make("a.mirl", 3 * smallChunk);
        writer->append(testing::patternBytes(2 * smallChunk));
        // The hidden fallback file shows up in the listing, an unnamed one does not.
        EXPECT_EQ(testing::folderEntries(folder_).size(), named() ? 1u : 0u);
    }
    EXPECT_TRUE(testing::folderEntries(folder_).empty());
}

TEST_P(StreamWriterTest, ExistingOutputRules) {
    testing::writeFile(path("a.mirl"), {1});
    // Without overwrite an existing output is refused at creation, before any plaintext is taken.
    EXPECT_MEDIA_ERROR(make("a.mirl", 1), outputAlreadyExists);
    EXPECT_EQ(testing::folderEntries(folder_).size(), 1u);

    auto replacing = make("a.mirl", 1, true);
    replacing->append(testing::patternBytes(1));
    replacing->finish();
    EXPECT_EQ(plaintextOf("a.mirl"), testing::patternBytes(1));

    auto late = make("b.mirl", 1);
    late->append(testing::patternBytes(1));
    // The name was free when the writer was created and is taken before finish. The commit has to
    // notice this and keep the other file's content.
    testing::writeFile(path("b.mirl"), {2});
    EXPECT_MEDIA_ERROR(late->finish(), outputChangedDuringWrite);
    EXPECT_EQ(testing::readFile(path("b.mirl")), std::vector<std::uint8_t>{2});
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mirl", "b.mirl"));
}

TEST_P(StreamWriterTest, CreationChecksPasswordAndParameters) {
    // Eleven characters are too few for a new password.
    EXPECT_MEDIA_ERROR(format::makeStreamWriter(path("a.mirl"), "elevenbytes", 1), invalidPassword);
    // 8388609 is one byte more than 8 MiB.
    EXPECT_MEDIA_ERROR(format::makeStreamWriter(path("a.mirl"), password, 1, false, 8388609),
                       invalidHeader);
    EXPECT_MEDIA_ERROR(format::makeStreamWriter(path("a.mirl"), password, 1, false, smallChunk, 1),
                       unsafeKDFParameters);
    EXPECT_TRUE(testing::folderEntries(folder_).empty());
}

// A download whose disk fills up at chunk 3: append fails with the
// system's error, and cancelling (or releasing) leaves nothing behind.
TEST_P(StreamWriterTest, WriteFailureAtAChunkLeavesNothing) {
    struct sigaction ignore {};
    // The default action of SIGXFSZ ends the process; with the signal ignored, a write past the
    // limit fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGXFSZ, &ignore, &previous);
    // The file size limit holds for the whole process, so the saved value is put back after the
    // attempt and before the checks.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // A chunk at a time, and all six in one piece sealed on several threads.
    for (const std::size_t chunks : {std::size_t{1}, std::size_t{6}}) {
        SCOPED_TRACE(chunks);
        auto writer = make("a.mirl", 6 * smallChunk);
        rlimit limited = saved;
        // Room for the header, three sealed chunks and 10 bytes of the fourth: 128 + 3 * 65552 +
        // 10 = 196794 bytes. The limit is set after the writer exists, so creation is not
        // affected.
        limited.rlim_cur = 128 + 3 * (smallChunk + 16) + 10;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        int failure = 0;
        try {
            // Six appends of one chunk, or one append of six.
            for (std::size_t piece = 0; piece < 6 / chunks; ++piece)
                writer->append(testing::patternBytes(chunks * smallChunk));
        } catch (const std::system_error& error) {
            failure = error.code().value();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Chunk by chunk, the fourth append fails with four chunks accepted; in one piece, all six
        // are.
        EXPECT_EQ(failure, EFBIG);
        // The failing piece counts as accepted.
        EXPECT_EQ(writer->acceptedBytes(), std::max<std::size_t>(4, chunks) * smallChunk);
        writer->cancel();
        EXPECT_TRUE(testing::folderEntries(folder_).empty());
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
}

TEST_P(StreamWriterTest, IsADownloadSink) {
    // Held by the base type, so the calls and the release go through the sink's virtual interface.
    std::unique_ptr<StreamDownloadSink> sink = make("a.ts.mirl", 4);
    sink->append(testing::patternBytes(4));
    sink->finish();
    EXPECT_EQ(plaintextOf("a.ts.mirl"), testing::patternBytes(4));
}

// false runs a case on unnamed files, true on the named fallback.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamWriterTest, ::testing::Values(false, true),
                         testing::fileKindName);

}  // namespace
}  // namespace mirl
