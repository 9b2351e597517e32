/*
 * Exercises encryption, decryption and the chunk machinery beneath them on real files in a
 * temporary folder. Most cases run a whole job and then list the folder, since a failed or
 * cancelled job must leave neither a partial output nor a temporary file. The progress callback
 * doubles as a hook: it runs in the middle of a job, so tests use it to cancel, cut the input,
 * swap the output or fill the disk at a known chunk. The byte-for-byte comparisons call
 * encryptBody directly with fixed keys, because encrypt draws a random salt and nonce prefix on
 * each call.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/chunk_buffer.h"
#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using testing::fastRounds;
using testing::password;
using testing::smallChunk;

// Supplies a cheap number of key derivation rounds and a small chunk size, so that a many-chunk
// file stays small and the tests stay quick.
class EncryptTest : public testing::TemporaryFolderTest {
  protected:
    void encryptFile(const fs::path& in, const fs::path& out, bool overwrite = false,
                     EncryptedMediaCancellation* cancellation = nullptr,
                     const EncryptedMediaProgressHandler& progress = {},
                     std::uint32_t chunkSize = smallChunk) {
        format::encrypt(in, out, password, overwrite, chunkSize, fastRounds, cancellation,
                        progress);
    }
};

TEST_F(EncryptTest, RoundTripsAndRecordsTheExtension) {
    const auto plain = testing::patternBytes(3 * smallChunk + 5);
    testing::writeFile(path("Movie.MP4"), plain);
    encryptFile(path("Movie.MP4"), path("Movie.MP4.mirl"));
    // A 128-byte header, the plaintext, and a 16-byte authentication tag for each chunk: three
    // full chunks and one of 5 bytes make four tags.
    EXPECT_EQ(fs::file_size(path("Movie.MP4.mirl")), 128 + plain.size() + 4 * 16);
    // The extension is stored in lower case, though the input's name has it in capitals.
    EXPECT_EQ(format::inspect(path("Movie.MP4.mirl")).originalExtension, "mp4");
    EXPECT_EQ(testing::plaintextOf(path("Movie.MP4.mirl")), plain);
    // The container is readable and writable by its owner alone, whatever the plain file's own
    // permissions are.
    EXPECT_EQ(fs::status(path("Movie.MP4.mirl")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Inside mirl, the name testing means the project's own helpers, so GoogleTest's namespace has
    // to be written with the leading colons.
    EXPECT_THAT(testing::folderEntries(folder_),
                ::testing::ElementsAre("Movie.MP4", "Movie.MP4.mirl"));
}

// Each refusal here must come before an output is created, including those where overwriting is
// allowed. The folder listing at the end shows that no call left anything behind.
TEST_F(EncryptTest, RefusesBadParametersBeforeWriting) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(10));
    EXPECT_MEDIA_ERROR(format::encrypt(path("a.mp4"), path("a.mirl"), "short pass!", false,
                                       smallChunk, fastRounds),
                       invalidPassword);
    // 65535 and, below, 99999 are turned away by the range checks on chunk size and rounds, which
    // run before the input is even opened.
    EXPECT_MEDIA_ERROR(
        format::encrypt(path("a.mp4"), path("a.mirl"), password, false, 65535, fastRounds),
        invalidHeader);
    EXPECT_MEDIA_ERROR(
        format::encrypt(path("a.mp4"), path("a.mirl"), password, false, smallChunk, 99999),
        unsafeKDFParameters);
    EXPECT_MEDIA_ERROR(
        format::encrypt(path("a.mp4"), path("a.mp4"), password, false, smallChunk, fastRounds),
        inputAndOutputAreSame);
    // A hard link is the same file under a second name, so comparing paths would not catch it;
    // replacing or writing it must still be refused as writing onto the input.
    fs::create_hard_link(path("a.mp4"), path("link.mirl"));
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("link.mirl"), true), inputAndOutputAreSame);
    fs::create_symlink(path("a.mp4"), path("sym.mirl"));
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("sym.mirl"), true), inputAndOutputAreSame);
    // A link to nothing cannot be the input, so it gets a different error from the link above.
    // Permission to overwrite does not help it, nor the folder below.
    fs::create_symlink(path("elsewhere"), path("dangling.mirl"));
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("dangling.mirl"), true),
                       invalidOutputTarget);
    fs::create_directory(path("folder.mirl"));
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("folder.mirl"), true), invalidOutputTarget);
    EXPECT_THAT(
        testing::folderEntries(folder_),
        ::testing::ElementsAre("a.mp4", "dangling.mirl", "folder.mirl", "link.mirl", "sym.mirl"));
    // Two of the names refused above lead to this very file, so a stray write through either would
    // show up here.
    EXPECT_EQ(testing::readFile(path("a.mp4")), testing::patternBytes(10));
}

// The refusal must leave the old bytes as they were, and the replacement must leave only the two
// named files, with no temporary one beside them.
TEST_F(EncryptTest, ExistingOutputIsReplacedOnlyWhenAsked) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(100));
    testing::writeFile(path("a.mirl"), {1, 2, 3});
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("a.mirl")), outputAlreadyExists);
    EXPECT_EQ(testing::readFile(path("a.mirl")), (std::vector<std::uint8_t>{1, 2, 3}));
    encryptFile(path("a.mp4"), path("a.mirl"), true);
    EXPECT_EQ(testing::plaintextOf(path("a.mirl")), testing::patternBytes(100));
    EXPECT_EQ(testing::folderEntries(folder_).size(), 2u);
}

TEST_F(EncryptTest, ProgressArrivesOnceAtZeroAndOncePerChunk) {
    // 2621440 bytes are two and a half chunks of 1048576. That gives three chunk reports after the
    // one at zero, the last held at the total instead of 3145728, and three 16-byte tags, the 48
    // in the size below.
    testing::writeFile(path("a.mp4"), testing::patternBytes(2621440));
    std::vector<EncryptedMediaProgress> seen;
    encryptFile(
        path("a.mp4"), path("a.mirl"), false, nullptr,
        [&](const EncryptedMediaProgress& p) { seen.push_back(p); }, format::defaultChunkSize);
    const std::uint64_t t = 2621440;
    EXPECT_EQ(seen,
              (std::vector<EncryptedMediaProgress>{{0, t}, {1048576, t}, {2097152, t}, {t, t}}));
    EXPECT_EQ(fs::file_size(path("a.mirl")), 128 + t + 48);
    // An empty job counts as complete instead of dividing by zero, and a count beyond the total is
    // held at 1.
    EXPECT_DOUBLE_EQ((EncryptedMediaProgress{0, 0}).fractionCompleted(), 1.0);
    EXPECT_DOUBLE_EQ((EncryptedMediaProgress{5, 4}).fractionCompleted(), 1.0);
}

TEST_F(EncryptTest, CancellationLeavesNothingAndStopsProgress) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(20 * smallChunk));
    // Cancelled before it starts.
    EncryptedMediaCancellation early;
    // The first thing encrypt does is check for cancellation, so this job ends before the password
    // is looked at or a file is opened.
    early.cancel();
    EXPECT_THROW(encryptFile(path("a.mp4"), path("a.mirl"), false, &early), CancellationError);

    // Cancelled from the progress callback after the third chunk.
    EncryptedMediaCancellation midway;
    std::vector<std::uint64_t> seen;
    EXPECT_THROW(encryptFile(path("a.mp4"), path("a.mirl"), false, &midway,
                             [&](const EncryptedMediaProgress& p) {
                                 seen.push_back(p.completedBytes);
                                 // The cancel comes from inside the callback. The check right
                                 // after the callback then throws, so the third chunk's report has
                                 // to be the last one seen, even if workers have already sealed
                                 // later chunks.
                                 if (p.completedBytes == 3 * smallChunk) midway.cancel();
                             }),
                 CancellationError);
    EXPECT_EQ(seen.back(), 3 * smallChunk);
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mp4"));
}

TEST_F(EncryptTest, OutputAppearingDuringTheWriteIsNeverReplaced) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(4 * smallChunk));
    // Builds a progress callback that writes a one-byte file at the given path once the first
    // chunk is reported. The path is captured by value, so the callback does not depend on the
    // argument it was built from.
    const auto intruder = [&](const fs::path& at) {
        return [&, at](const EncryptedMediaProgress& p) {
            if (p.completedBytes == smallChunk) testing::writeFile(at, {9});
        };
    };
    // Nothing is at the output when the job starts, so the check at the start passes; the file
    // that appears midway has to be caught at the commit.
    EXPECT_MEDIA_ERROR(
        encryptFile(path("a.mp4"), path("new.mirl"), false, nullptr, intruder(path("new.mirl"))),
        outputAlreadyExists);
    EXPECT_EQ(testing::readFile(path("new.mirl")), std::vector<std::uint8_t>{9});
    fs::remove(path("new.mirl"));
    // Overwriting allows replacing the file that was there at the start. Here there was none, so
    // the newcomer is a change and is kept, not replaced.
    EXPECT_MEDIA_ERROR(
        encryptFile(path("a.mp4"), path("new.mirl"), true, nullptr, intruder(path("new.mirl"))),
        outputChangedDuringWrite);

    // With overwrite, the file that was there replaced by another.
    testing::writeFile(path("old.mirl"), {1});
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("old.mirl"), true, nullptr,
                                   [&](const EncryptedMediaProgress& p) {
                                       if (p.completedBytes != smallChunk) return;
                                       testing::writeFile(path("other"), {2});
                                       // The rename puts a different file under the same name, so
                                       // a file simply being present is not enough: it has to be
                                       // the one seen at the start.
                                       fs::rename(path("other"), path("old.mirl"));
                                   }),
                       outputChangedDuringWrite);
    EXPECT_EQ(testing::readFile(path("old.mirl")), std::vector<std::uint8_t>{2});
    // The file at the output removed meanwhile: committed exclusively.
    EXPECT_NO_THROW(encryptFile(path("a.mp4"), path("old.mirl"), true, nullptr,
                                [&](const EncryptedMediaProgress& p) {
                                    if (p.completedBytes == smallChunk)
                                        fs::remove(path("old.mirl"));
                                }));
    EXPECT_EQ(testing::plaintextOf(path("old.mirl")), testing::patternBytes(4 * smallChunk));
    // The file new.mirl is still the one the second case's callback wrote; its job failed without
    // removing it.
    EXPECT_THAT(testing::folderEntries(folder_),
                ::testing::ElementsAre("a.mp4", "new.mirl", "old.mirl"));
}

TEST_F(EncryptTest, ShrunkenInputIsTruncatedFile) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(8 * smallChunk));
    EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("a.mirl"), false, nullptr,
                                   [&](const EncryptedMediaProgress& p) {
                                       // The report at zero comes after the length has gone into
                                       // the header but before any chunk is read. Chunks 0 and 1
                                       // are still whole, while chunk 2 finds one byte where a
                                       // full chunk is expected.
                                       if (p.completedBytes == 0)
                                           fs::resize_file(path("a.mp4"), 2 * smallChunk + 1);
                                   }),
                       truncatedFile);
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mp4"));
}

// Another program cuts the input short while its chunks are being sealed:
// the job fails as a shortened input and leaves nothing behind, and the
// process goes on. The cut falls at a chunk's start, inside a page or in
// the last page; the chunks cut are read after the cut, whatever the
// workers.
TEST_F(EncryptTest, InputShortenedWhileSealingIsTruncatedFile) {
    constexpr std::uint64_t length = 16 * smallChunk;
    const struct {
        const char* where;
        std::uint64_t newLength;
    } cuts[] = {
        {"to nothing", 0},
        {"at a chunk's start", 6 * smallChunk},
        {"inside a page", 7 * smallChunk + 100},
        {"in the last page", length - 100},
    };
    // encrypt uses at most two sealing workers, so a larger default would only repeat the second
    // case.
    for (const unsigned workers : {1u, 2u}) {
        ChunkPipeline::setDefaultWorkerCount(workers);
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(cut.where) + ", workers " + std::to_string(workers));
            fs::remove(path("a.mirl"));  // what a failed case left, so others still tell
            testing::writeFile(path("a.mp4"), testing::patternBytes(length));
            EXPECT_MEDIA_ERROR(encryptFile(path("a.mp4"), path("a.mirl"), false, nullptr,
                                           [&](const EncryptedMediaProgress& p) {
                                               if (p.completedBytes == smallChunk)
                                                   fs::resize_file(path("a.mp4"), cut.newLength);
                                           }),
                               truncatedFile);
            EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mp4"));
        }
    }
    // The worker count is set through a static function and outlives this test; left alone, it
    // would carry over to the tests that run later in the same process.
    ChunkPipeline::setDefaultWorkerCount(0);
}

// The same header and keys sealed with 1 and with 6 workers give the same
// bytes, and the progress sequence is the same.
TEST_F(EncryptTest, ParallelSealingWritesTheSameBytes) {
    // 37 full chunks and a short one make 38, hence the 39 progress reports expected below,
    // counting the one at zero.
    const auto plain = testing::patternBytes(37 * smallChunk + 123);
    testing::writeFile(path("a.mp4"), plain);
    // Salt, prefix and root key are fixed so that both runs seal under the same keys and nonces;
    // with encrypt's random ones the two outputs would never match.
    const auto salt = testing::patternBytes(16, 5);
    const auto prefix = testing::patternBytes(8, 6);
    const auto keys = format::deriveSubkeys(format::Key(testing::patternBytes(32, 4)), salt);
    const auto header =
        format::makeHeader(plain.size(), smallChunk, fastRounds, salt, prefix, "mp4", keys.header);
    std::vector<std::vector<std::uint8_t>> outputs;
    std::vector<std::vector<std::uint64_t>> progressions;
    for (unsigned workers : {1u, 6u}) {
        const fs::path out = path("out" + std::to_string(workers));
        const int in = ::open(path("a.mp4").c_str(), O_RDONLY);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        std::vector<std::uint64_t> seen;
        // Called directly to get around encrypt's limit of two workers, so that six really run.
        format::encryptBody(
            in, fd, header, keys.chunk, workers, nullptr,
            [&](const EncryptedMediaProgress& p) { seen.push_back(p.completedBytes); });
        ::close(fd);
        ::close(in);
        outputs.push_back(testing::readFile(out));
        progressions.push_back(seen);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(progressions[0], progressions[1]);
    EXPECT_EQ(progressions[0].size(), 39u);
    EXPECT_TRUE(std::is_sorted(progressions[1].begin(), progressions[1].end()));
}

// A write that fails at chunk k (the file-size limit turns the k-th chunk's
// write into EFBIG, as a full disk would with ENOSPC) leaves no file behind
// and the existing output untouched.
TEST_F(EncryptTest, WriteFailureAtAChunkLeavesNothing) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(12 * smallChunk));
    testing::writeFile(path("a.mirl"), {7});
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process. Only when it is ignored does a write beyond the limit
    // return EFBIG, which is the error under test.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // The header and chunks 0 to 4 fit, each chunk 16 bytes longer than its plaintext, and the
    // limit falls 100 bytes into chunk 5. Only the soft limit is lowered, so it can be raised
    // again without privileges.
    limited.rlim_cur = 128 + 5 * (smallChunk + 16) + 100;  // inside chunk 5
    ::setrlimit(RLIMIT_FSIZE, &limited);
    try {
        encryptFile(path("a.mp4"), path("a.mirl"), true);
        ADD_FAILURE() << "the write should have failed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EFBIG);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_THAT(testing::folderEntries(folder_), ::testing::ElementsAre("a.mirl", "a.mp4"));
    // Overwriting was allowed, yet the old file stays, because it is only replaced once the new
    // one is complete.
    EXPECT_EQ(testing::readFile(path("a.mirl")), std::vector<std::uint8_t>{7});
}

// A real full file system where one can be mounted (needs privileges).
TEST_F(EncryptTest, FullDiskLeavesNothing) {
    const fs::path small = path("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // The input lies outside the small file system, so the output alone has to compete for its
    // space.
    testing::writeFile(path("a.mp4"), testing::patternBytes(16 * smallChunk));
    try {
        encryptFile(path("a.mp4"), small / "a.mirl");
        ADD_FAILURE() << "the write should have failed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    // A non-fatal check on purpose: a fatal one would return from the test here and leave the file
    // system mounted.
    EXPECT_TRUE(testing::folderEntries(small).empty());
    ::umount(small.c_str());
}

TEST_F(EncryptTest, DecryptRestoresAndCleansUpLikeEncrypt) {
    const auto plain = testing::patternBytes(5 * smallChunk + 17);
    testing::writeFile(path("a.mp4"), plain);
    encryptFile(path("a.mp4"), path("a.mirl"));
    std::vector<std::uint64_t> seen;
    format::decrypt(path("a.mirl"), path("b.mp4"), password, false, nullptr,
                    [&](const EncryptedMediaProgress& p) { seen.push_back(p.completedBytes); });
    EXPECT_EQ(testing::readFile(path("b.mp4")), plain);
    // Five full chunks and 17 bytes: the report at zero, one for each full chunk, and a last one
    // at the exact length instead of six chunks.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, smallChunk, 2 * smallChunk, 3 * smallChunk,
                                                4 * smallChunk, 5 * smallChunk, plain.size()}));
    EXPECT_MEDIA_ERROR(format::decrypt(path("a.mirl"), path("b.mp4"), password),
                       outputAlreadyExists);
    EXPECT_MEDIA_ERROR(format::decrypt(path("a.mirl"), path("c.mp4"), "wrong password!"),
                       wrongPasswordOrCorruptHeader);
    EXPECT_MEDIA_ERROR(format::decrypt(path("a.mirl"), path("a.mirl"), password, true),
                       inputAndOutputAreSame);

    // A damaged chunk fails with its index; nothing is left.
    auto bytes = testing::readFile(path("a.mirl"));
    // Skips the header and three sealed chunks, then flips one bit 10 bytes into chunk 3. Chunks 0
    // to 2 still authenticate, so the error has to name index 3.
    bytes[128 + 3 * (smallChunk + 16) + 10] ^= 0x40;
    testing::writeFile(path("bad.mirl"), bytes);
    try {
        format::decrypt(path("bad.mirl"), path("c.mp4"), password);
        ADD_FAILURE();
    } catch (const EncryptedMediaError& error) {
        EXPECT_EQ(error, EncryptedMediaError::chunkAuthenticationFailed(3));
    }
    EncryptedMediaCancellation cancellation;
    EXPECT_THROW(format::decrypt(path("a.mirl"), path("d.mp4"), password, false, &cancellation,
                                 [&](const EncryptedMediaProgress& p) {
                                     if (p.completedBytes == smallChunk) cancellation.cancel();
                                 }),
                 CancellationError);
    // Neither c.mp4 nor d.mp4 appears: the wrong password, the damaged chunk and the cancelled job
    // each left no output.
    EXPECT_THAT(testing::folderEntries(folder_),
                ::testing::ElementsAre("a.mirl", "a.mp4", "b.mp4", "bad.mirl"));
}

// Leaves out chunk size and rounds, so this checks the defaults a caller gets, and it pays the
// full cost of key derivation that the other tests avoid.
TEST_F(EncryptTest, DefaultRoundsContainerOpens) {
    testing::writeFile(path("a.mp4"), testing::patternBytes(1000));
    format::encrypt(path("a.mp4"), path("a.mirl"), password);
    const auto header = format::inspect(path("a.mirl"));
    EXPECT_EQ(header.pbkdfRounds, 600000u);
    EXPECT_EQ(header.chunkSize, 1048576u);
    EXPECT_EQ(testing::plaintextOf(path("a.mirl")), testing::patternBytes(1000));
}

TEST(ChunkPipelineTest, FinishesInOrderAndStopsAtTheFirstFailure) {
    for (unsigned workers : {1u, 4u}) {
        std::vector<std::uint64_t> finished;
        std::atomic<int> started{0};
        try {
            ChunkPipeline::run(
                100, workers,
                [&](std::uint64_t index, unsigned worker) {
                    EXPECT_LT(worker, workers);
                    ++started;
                    // Two chunks are set to fail, and the error reported has to be the earlier
                    // one's. Chunk 60 lies beyond the window of chunk 40, so it should not start
                    // at all.
                    if (index == 40 || index == 60) throw std::runtime_error(std::to_string(index));
                },
                [&](std::uint64_t index) { finished.push_back(index); });
            ADD_FAILURE();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "40");
        }
        // Chunks 0 to 39 are finished although a later one failed; chunk 40 is not. The size check
        // is fatal because the loop below indexes up to 39.
        ASSERT_EQ(finished.size(), 40u);
        for (std::uint64_t i = 0; i < 40; ++i) EXPECT_EQ(finished[i], i);
        // Only a small window runs ahead of the oldest unfinished chunk.
        EXPECT_LE(started.load(), static_cast<int>(41 + 2 * workers));
    }
}

}  // namespace
}  // namespace mirl

namespace mirl {
namespace {

// The workers' steps in turn run in chunk order whichever worker gets to its
// step first; a chunk that fails before its step (4 here) or in it (7) gives
// no later chunk a turn, the chunks before it still get theirs (a read cut
// short in chunk 4 must be reported as chunk 4's failure), and no worker is
// left waiting.
TEST(ChunkPipelineTest, TurnsRunInChunkOrderAndEndAtAFailure) {
    // With 60 chunks, 99 is never reached, so the third round is the one without a failure.
    for (const std::uint64_t failing : {std::uint64_t{4}, std::uint64_t{7}, std::uint64_t{99}}) {
        SCOPED_TRACE(failing);
        ChunkTurns turns;
        std::vector<std::uint64_t> order;  // only ever touched in turn
        try {
            ChunkPipeline::run(
                60, 6,
                [&](std::uint64_t index, unsigned) {
                    try {
                        // Chunk 4 fails at once, while the chunks before it are still
                        // at work; later chunks of a window are ready before earlier ones.
                        if (index == failing && failing == 4) throw std::runtime_error("before");
                        // The wait shrinks as the index grows, from 3000 microseconds for chunk 0
                        // to 50 for chunk 59, so later chunks tend to reach their turn first and
                        // have to be held back.
                        std::this_thread::sleep_for(std::chrono::microseconds((60 - index) * 50));
                        turns.inTurn(index, [&] {
                            if (index == failing) throw std::runtime_error("in turn");
                            order.push_back(index);
                        });
                    } catch (...) {
                        // Needed for both kinds of failure. Without it, workers holding later
                        // chunks would wait for this chunk's turn to end, and run could not
                        // return.
                        turns.fail(index);
                        throw;
                    }
                },
                [](std::uint64_t) {});
            // Reached only when run returns normally, so a failure that got swallowed in the
            // rounds for 4 or 7 shows up here.
            EXPECT_EQ(failing, 99u);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), failing == 4 ? "before" : "in turn");
        }
        // A chunk that fails adds nothing to the order: failing at 7 leaves 0 to 6, and the round
        // with 99 leaves all 60.
        const std::uint64_t expected = std::min<std::uint64_t>(failing, 60);
        ASSERT_EQ(order.size(), expected);
        for (std::uint64_t i = 0; i < expected; ++i) EXPECT_EQ(order[i], i);
    }
}

// Where a chunk lies in its buffer decides how fast the kernel copies it in
// and out: never just past its place in the file it came from or goes to.
// Every span is written whole, so one past the buffer's end shows under the
// address sanitizer.
TEST(ChunkBufferTest, PlacesChunksAwayFromSlowCopiesAndInsideTheBuffer) {
    // A 65536-byte chunk together with its 16-byte tag, the longest span a buffer of this size has
    // to hold at any placement.
    constexpr std::size_t largest = 65536 + 16;
    ChunkBuffer buffer(largest);
    // How far one position lies past another within a 4096-byte page. The unsigned subtraction may
    // wrap, which does no harm since 4096 divides the wrap: from 16 to 0 gives 4080.
    const auto ahead = [](std::uint64_t from, std::uint64_t to) { return (to - from) % 4096; };
    // Runs 256 bytes beyond a page, so read offsets that differ by a whole page are tried too.
    for (std::uint64_t readFrom = 0; readFrom < 4096 + 256; readFrom += 16) {
        for (std::uint64_t writeTo = 0; writeTo < 4096; writeTo += 16) {
            for (const std::size_t length : {largest, std::size_t{1}}) {
                const auto span = buffer.place(length, readFrom, writeTo);
                ASSERT_EQ(span.size(), length);
                std::fill(span.begin(), span.end(), std::uint8_t{7});
                const auto at = reinterpret_cast<std::uintptr_t>(span.data());
                const std::uint64_t in = ahead(readFrom, at), out = ahead(at, writeTo);
                // A distance of 0 is fine, and so is 64 or more; 16 or 48 would be the slow case.
                // Both copies are checked, from the file into the buffer and from the buffer out
                // to the file, as one address has to suit both.
                EXPECT_TRUE(in == 0 || in >= 64) << readFrom << " " << writeTo;
                EXPECT_TRUE(out == 0 || out >= 64) << readFrom << " " << writeTo;
            }
        }
    }
}

// Callers keep one buffer per index % window: chunk i must not start before
// finished(i - window) has returned.
TEST(ChunkPipelineTest, NoChunkRunsAheadOfItsWindow) {
    for (unsigned workers : {1u, 3u, 8u}) {
        const unsigned window = ChunkPipeline::window(workers);
        std::atomic<std::uint64_t> returned{0};
        std::atomic<bool> overtaken{false};
        ChunkPipeline::run(
            200, workers,
            [&](std::uint64_t index, unsigned) {
                // With a window of 8, chunk 10 may start only once finished(2) has returned, that
                // is after at least 10 - 8 + 1 = 3 returns. The first window of chunks has nothing
                // to wait for.
                if (index >= window && returned.load() < index - window + 1) overtaken = true;
            },
            [&](std::uint64_t) {
                // Yielding before the count goes up gives the workers a chance to start a chunk
                // too early, which the check above would then notice.
                std::this_thread::yield();
                ++returned;
            });
        EXPECT_FALSE(overtaken.load()) << workers;
        EXPECT_EQ(returned.load(), 200u);
    }
}

// What one run wrote and the progress it reported. For a decryption the bytes are the plaintext,
// so both directions can be compared in the same way.
struct SealedRun {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> progress;
};

// Whole-file encryption and decryption read through the descriptor; each
// writes through a descriptor open for writing alone or for reading too. Every size around the
// chunk boundaries gives the bytes the format prescribes (sealed here chunk by chunk from the
// plaintext in memory) and the same progress, with however many workers.
class WholeFilePathsTest : public testing::TemporaryFolderTest {
  protected:
    static constexpr std::uint32_t chunk = 65536;

    void SetUp() override {
        TemporaryFolderTest::SetUp();
        salt_ = testing::patternBytes(16, 5);
        prefix_ = testing::patternBytes(8, 6);
        // The keys are derived once from fixed input and shared by seal and sealedByHand, which is
        // what makes their outputs comparable.
        keys_ = format::deriveSubkeys(format::Key(testing::patternBytes(32, 4)), salt_);
    }

    EncryptedMediaHeader headerFor(std::uint64_t length) const {
        return format::makeHeader(length, chunk, fastRounds, salt_, prefix_, "mp4", keys_.header);
    }

    // The length goes into the header separately from the input file, so it has to match the
    // file's real size. The mode is the access mode of the output descriptor, O_WRONLY or O_RDWR.
    SealedRun seal(const fs::path& input, std::uint64_t length, unsigned workers, int mode) {
        const fs::path out = path("sealed");
        // The same name is used for each run, and O_EXCL below fails if the last run's file is
        // still there.
        fs::remove(out);
        const int in = ::open(input.c_str(), O_RDONLY);
        const int fd = ::open(out.c_str(), mode | O_CREAT | O_EXCL, 0600);
        SealedRun run;
        format::encryptBody(
            in, fd, headerFor(length), keys_.chunk, workers, nullptr,
            [&](const EncryptedMediaProgress& p) { run.progress.push_back(p.completedBytes); });
        ::close(fd);
        ::close(in);
        run.bytes = testing::readFile(out);
        return run;
    }

    // The independent reference: it builds the container in memory in a plain loop, with no
    // pipeline, turns or file writes, so a mistake in those cannot hide in both results.
    std::vector<std::uint8_t> sealedByHand(const std::vector<std::uint8_t>& plain) const {
        const EncryptedMediaHeader header = headerFor(plain.size());
        std::vector<std::uint8_t> bytes(*header.encryptedLength());
        std::copy(header.encoded.begin(), header.encoded.end(), bytes.begin());
        const format::Digest digest = format::headerDigest(header);
        format::ChaChaPoly cipher;
        for (std::uint32_t index = 0; index < header.chunkCount(); ++index) {
            const std::uint32_t length = format::chunkPlaintextLength(header, index);
            // Each chunk is sealed into its own slice, 16 bytes longer than its plaintext. With
            // 65536-byte chunks the slices are 65552 bytes apart, and the last may be shorter.
            format::sealChunk(
                cipher, keys_.chunk, header.noncePrefix, digest, index,
                std::span(plain).subspan(std::size_t{index} * chunk, length),
                std::span(bytes).subspan(format::chunkPhysicalOffset(index, chunk), length + 16));
        }
        return bytes;
    }

    SealedRun open(const EncryptedMediaReader& reader, unsigned workers, int mode) {
        const fs::path out = path("opened");
        fs::remove(out);
        // This method's own name hides the system call, so the leading colons are required here.
        const int fd = ::open(out.c_str(), mode | O_CREAT | O_EXCL, 0600);
        SealedRun run;
        format::decryptBody(reader, fd, workers, nullptr, [&](const EncryptedMediaProgress& p) {
            run.progress.push_back(p.completedBytes);
        });
        ::close(fd);
        run.bytes = testing::readFile(out);
        return run;
    }

    std::vector<std::uint8_t> salt_, prefix_;
    format::DerivedKeys keys_;
};

TEST_F(WholeFilePathsTest, EveryWayWritesTheSameBytes) {
    // One byte, then one less than, exactly and one more than a chunk: 65537 bytes make two
    // chunks, the second of one byte. Three whole chunks must not gain an empty fourth, and the
    // last two lengths end just short of and just past a 4096-byte page.
    for (const std::uint64_t length :
         {std::uint64_t{1}, std::uint64_t{chunk - 1}, std::uint64_t{chunk},
          std::uint64_t{chunk + 1}, std::uint64_t{3 * chunk}, std::uint64_t{9 * chunk + 4095},
          std::uint64_t{9 * chunk + 4097}}) {
        SCOPED_TRACE(length);
        const auto plain = testing::patternBytes(length, static_cast<std::uint32_t>(length));
        testing::writeFile(path("plain"), plain);
        const SealedRun reference = seal(path("plain"), length, 1, O_WRONLY);
        // Ties the single-worker run to the format itself; the runs below then only need to match
        // that run. It is fatal because they would mean nothing without it.
        ASSERT_EQ(reference.bytes, sealedByHand(plain));
        ASSERT_TRUE(std::is_sorted(reference.progress.begin(), reference.progress.end()));
        ASSERT_EQ(reference.progress.size(), headerFor(length).chunkCount() + 1);
        ASSERT_EQ(reference.progress.back(), length);
        for (const unsigned workers : {1u, 3u, 8u}) {
            for (const int mode : {O_RDWR, O_WRONLY}) {
                const SealedRun run = seal(path("plain"), length, workers, mode);
                EXPECT_EQ(run.bytes, reference.bytes) << workers << " workers, mode " << mode;
                EXPECT_EQ(run.progress, reference.progress) << workers << " workers";
            }
        }

        fs::remove(path("plain.mirl"));
        // This container has a random salt, so its bytes are not compared with the reference. Only
        // the plaintext and the progress that come back out of it are.
        format::encrypt(path("plain"), path("plain.mirl"), password, false, chunk, fastRounds);
        const EncryptedMediaReader reader(path("plain.mirl"), password);
        for (const unsigned workers : {1u, 3u, 8u}) {
            for (const int mode : {O_RDWR, O_WRONLY}) {
                const SealedRun run = open(reader, workers, mode);
                EXPECT_EQ(run.bytes, plain) << workers << " workers, mode " << mode;
                // Decryption has to report the same steps as sealing did, since both count
                // plaintext bytes and not container bytes.
                EXPECT_EQ(run.progress, reference.progress) << workers << " workers";
            }
        }
    }
}

// Fills a file system until it refuses another byte.
void fillUp(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::vector<std::uint8_t> block(4096, 1);
    // A write cut short by the last free space still counts as progress, so the loop goes round
    // again and stops only when a write stores nothing or fails.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// A file system that passes the free-space check but fills up once the
// chunks are under way: the chunk whose pages cannot be had fails with the
// file system's own error, with one worker or several, and nothing is left.
TEST_F(EncryptTest, DiskFillingUpMidwayLeavesNothing) {
    const fs::path small = path("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const auto plain = testing::patternBytes(16 * smallChunk);
    testing::writeFile(path("a.mp4"), plain);
    // Made outside the small file system, so the decryption below has a whole container to read
    // while its output runs out of space.
    encryptFile(path("a.mp4"), path("a.mirl"));
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        // With a default of four, decryption runs four workers while encryption stays at its limit
        // of two.
        ChunkPipeline::setDefaultWorkerCount(workers);
        const auto fillAfterFirstChunk = [&](const EncryptedMediaProgress& p) {
            // The first report above zero means that chunk 0 is written and the space check is
            // behind it, so the shortage has to surface in a later chunk.
            if (p.completedBytes == smallChunk) fillUp(small / "filler");
        };
        try {
            encryptFile(path("a.mp4"), small / "a.mirl", false, nullptr, fillAfterFirstChunk);
            ADD_FAILURE() << "the write should have failed";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ENOSPC);
            // The message has to name the output the caller asked for, not the temporary file that
            // was really being written; encrypt rewrites the error for this.
            EXPECT_THAT(error.what(), ::testing::HasSubstr((small / "a.mirl").string()));
        }
        EXPECT_THAT(testing::folderEntries(small), ::testing::ElementsAre("filler"));
        // Frees the space again, so that the decryption also gets past its first chunk before the
        // disk fills.
        fs::remove(small / "filler");
        try {
            format::decrypt(path("a.mirl"), small / "a.mp4", password, false, nullptr,
                            fillAfterFirstChunk);
            ADD_FAILURE() << "the write should have failed";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ENOSPC);
        }
        EXPECT_THAT(testing::folderEntries(small), ::testing::ElementsAre("filler"));
        fs::remove(small / "filler");
    }
    ChunkPipeline::setDefaultWorkerCount(0);
    ::umount(small.c_str());
}

}  // namespace
}  // namespace mirl
