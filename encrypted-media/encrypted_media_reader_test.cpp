#include "encrypted-media/encrypted_media_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace format = EncryptedMediaFormat;
namespace fs = std::filesystem;
using testing::password;

constexpr std::uint64_t chunk = testing::smallChunk;

class ReaderTest : public testing::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        plain_ = testing::patternBytes(12 * chunk + 300);
        testing::writeFile(path("a.mp4"), plain_);
        testing::seal(path("a.mp4"), path("a.mirl"));
        reader_ = format::open(path("a.mirl"), password);
    }
    std::vector<std::uint8_t> expected(std::uint64_t offset, std::uint64_t length) const {
        const auto end = std::min<std::uint64_t>(plain_.size(), offset + length);
        return {plain_.begin() + static_cast<std::ptrdiff_t>(offset),
                plain_.begin() + static_cast<std::ptrdiff_t>(end)};
    }
    void readChunk(std::uint64_t index) { reader_->readPlaintext(index * chunk, 10); }

    std::vector<std::uint8_t> plain_;
    std::shared_ptr<EncryptedMediaReader> reader_;
};

TEST_F(ReaderTest, RangesAndTheirLimits) {
    EXPECT_EQ(reader_->originalLength(), plain_.size());
    EXPECT_EQ(reader_->chunkSize(), chunk);
    EXPECT_EQ(reader_->originalExtension(), "mp4");
    for (auto [offset, length] :
         std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1},
                                                              {chunk - 5, 10},
                                                              {3 * chunk, 2 * chunk + 7},
                                                              {12 * chunk + 290, 100},
                                                              {0, plain_.size()}})
        EXPECT_EQ(reader_->readPlaintext(offset, static_cast<std::int64_t>(length)),
                  expected(offset, length))
            << offset;
    EXPECT_TRUE(reader_->readPlaintext(plain_.size(), 10).empty());
    EXPECT_MEDIA_ERROR(reader_->readPlaintext(plain_.size() + 1, 1), invalidRange);
    EXPECT_MEDIA_ERROR(reader_->readPlaintext(0, -1), invalidRange);
    EXPECT_EQ(reader_->readPlaintext(5, std::numeric_limits<std::int64_t>::max()),
              expected(5, plain_.size()));
}

// Cached chunks are decrypted only where reads reach them; reads that
// overlap, straddle pages and chunks, come back in any order or cover what is
// already decrypted must all see exactly the plaintext.
TEST_F(ReaderTest, PartlyDecryptedChunksServeEveryLaterRange) {
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = {
        {5000, 1},                  // inside the second page of chunk 0
        {4095, 2},                  // across the first page boundary
        {0, 9000},                  // covers the pages above and more
        {chunk - 100, 200},         // into chunk 1
        {chunk + 8191, 4097},       // two pages of chunk 1 at once
        {chunk, chunk},             // the rest of chunk 1
        {12 * chunk + 299, 1},      // the last byte, in a short page
        {12 * chunk - 4096, 4396},  // up to the end
        {7 * chunk + 123, 3 * chunk},
        {0, plain_.size()},
        {6 * chunk + 4096 * 3, 64},  // a page in the middle, already decrypted
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (auto [offset, length] : ranges)
            EXPECT_EQ(reader_->readPlaintext(offset, static_cast<std::int64_t>(length)),
                      expected(offset, length))
                << offset << " pass " << pass;
        reader_->clearCache();
    }
}

TEST_F(ReaderTest, ChunksAreDecryptedOnceWhileCached) {
    reader_->readPlaintext(chunk - 5, 10);
    EXPECT_EQ(reader_->cacheMissCount(), 2u);
    reader_->readPlaintext(chunk - 5, 10);
    EXPECT_EQ(reader_->cacheMissCount(), 2u);
    reader_->clearCache();
    reader_->readPlaintext(chunk - 5, 10);
    EXPECT_EQ(reader_->cacheMissCount(), 4u);
}

TEST_F(ReaderTest, LeastRecentlyUsedChunkIsEvicted) {
    for (std::uint64_t i = 0; i <= 8; ++i) readChunk(i);
    EXPECT_EQ(reader_->cacheMissCount(), 9u);
    readChunk(0);  // evicted by chunk 8
    EXPECT_EQ(reader_->cacheMissCount(), 10u);

    reader_->clearCache();
    const auto base = reader_->cacheMissCount();
    for (std::uint64_t i = 0; i <= 7; ++i) readChunk(i);
    readChunk(0);  // a hit that makes chunk 0 the most recent
    readChunk(8);  // evicts chunk 1
    EXPECT_EQ(reader_->cacheMissCount(), base + 9);
    readChunk(0);
    EXPECT_EQ(reader_->cacheMissCount(), base + 9);
    readChunk(1);
    EXPECT_EQ(reader_->cacheMissCount(), base + 10);
}

TEST_F(ReaderTest, DamagedChunkFailsOnlyTheReadsThatTouchIt) {
    auto bytes = testing::readFile(path("a.mirl"));
    bytes[128 + 3 * (chunk + 16) + 77] ^= 0x01;
    testing::writeFile(path("bad.mirl"), bytes);
    auto reader = format::open(path("bad.mirl"), password);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            reader->readPlaintext(2 * chunk + 10, chunk);
            ADD_FAILURE();
        } catch (const EncryptedMediaError& error) {
            EXPECT_EQ(error, EncryptedMediaError::chunkAuthenticationFailed(3));
        }
    }
    EXPECT_EQ(reader->readPlaintext(2 * chunk, chunk), expected(2 * chunk, chunk));
    EXPECT_EQ(reader->readPlaintext(4 * chunk, 5), expected(4 * chunk, 5));
}

// A miss reads into the buffer of the chunk it evicts, so every buffer holds
// in turn full chunks and the short last one, each decrypted only where the
// reads before reached: a read must see its own chunk, never bytes or
// decrypted pages left over from the chunk the buffer held before.
TEST_F(ReaderTest, ReusedBuffersServeChunksOfEverySize) {
    const std::uint64_t count = 13;  // the last one holds 300 bytes
    for (std::uint64_t step = 0; step < 3 * count; ++step) {
        const std::uint64_t start = (12 + step) % count * chunk;
        // A page in the middle first, so that the rest is decrypted later.
        const std::uint64_t inside = start + (start == 12 * chunk ? 100 : 4096);
        EXPECT_EQ(reader_->readPlaintext(inside, 100), expected(inside, 100)) << step;
        EXPECT_EQ(reader_->readPlaintext(start, chunk), expected(start, chunk)) << step;
    }
    EXPECT_EQ(reader_->cacheMissCount(), 3 * count);
}

// The buffer a damaged chunk is read into held the plaintext of the chunk
// evicted last; the failure must show none of it, cache nothing and leave
// the chunks around it readable.
TEST_F(ReaderTest, FailedChunkShowsNothingOfTheBufferItWasReadInto) {
    auto bytes = testing::readFile(path("a.mirl"));
    bytes[128 + 3 * (chunk + 16) + 5] ^= 0x80;
    testing::writeFile(path("bad.mirl"), bytes);
    auto reader = format::open(path("bad.mirl"), password);
    for (std::uint64_t i : {0, 1, 2, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(reader->readPlaintext(i * chunk, chunk), expected(i * chunk, chunk));
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (auto [offset, length] : std::vector<std::pair<std::uint64_t, std::int64_t>>{
                 {3 * chunk, chunk}, {3 * chunk + 4096, 10}, {2 * chunk + 10, chunk}}) {
            try {
                reader->readPlaintext(offset, length);
                ADD_FAILURE() << offset;
            } catch (const EncryptedMediaError& error) {
                EXPECT_EQ(error, EncryptedMediaError::chunkAuthenticationFailed(3));
            }
        }
    }
    EXPECT_EQ(reader->cacheMissCount(), 9u);
    EXPECT_EQ(reader->readPlaintext(2 * chunk, chunk), expected(2 * chunk, chunk));
    EXPECT_EQ(reader->readPlaintext(0, chunk), expected(0, chunk));
    EXPECT_EQ(reader->readPlaintext(4 * chunk, 6 * chunk), expected(4 * chunk, 6 * chunk));
}

// Playback and the thumbnail pass read one reader from their own threads
// and restoration reads a copy beside them: whatever the interleaving of
// hits, misses, evictions and cache clears, each read gets exactly its bytes.
TEST_F(ReaderTest, ConcurrentReadsGetExactlyTheirBytes) {
    const auto copy = reader_->makeIndependentCopy();
    constexpr std::uint64_t seed = 11;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            EncryptedMediaReader& reader = t == 3 ? *copy : *reader_;
            std::mt19937_64 generator(seed + t);
            std::uniform_int_distribution<std::uint64_t> offsets(0, plain_.size() - 1);
            std::uniform_int_distribution<std::uint64_t> lengths(1, 3 * chunk);
            for (int i = 0; i < 150; ++i) {
                if (t == 2 && i % 40 == 39) reader.clearCache();
                const std::uint64_t offset = offsets(generator), length = lengths(generator);
                if (reader.readPlaintext(offset, static_cast<std::int64_t>(length)) !=
                    expected(offset, length))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "seeds " << seed << " to " << seed + 3;
}

// Chunks moved, dropped or added are refused: the size rule catches added and
// dropped chunks, the nonce and associated data catch swapped ones.
TEST_F(ReaderTest, ReorderedTruncatedOrExtendedContainersAreRefused) {
    const auto bytes = testing::readFile(path("a.mirl"));
    const std::size_t stride = chunk + 16;
    auto swapped = bytes;
    std::swap_ranges(swapped.begin() + 128 + stride, swapped.begin() + 128 + 2 * stride,
                     swapped.begin() + 128 + 2 * stride);
    testing::writeFile(path("swapped.mirl"), swapped);
    try {
        format::open(path("swapped.mirl"), password)->readPlaintext(chunk, 1);
        ADD_FAILURE();
    } catch (const EncryptedMediaError& error) {
        EXPECT_EQ(error, EncryptedMediaError::chunkAuthenticationFailed(1));
    }
    auto shorter = bytes;
    shorter.resize(bytes.size() - 1);
    testing::writeFile(path("short.mirl"), shorter);
    EXPECT_MEDIA_ERROR(format::open(path("short.mirl"), password), truncatedFile);
    auto longer = bytes;
    longer.insert(longer.end(), bytes.begin() + 128, bytes.begin() + 128 + stride);
    testing::writeFile(path("long.mirl"), longer);
    EXPECT_MEDIA_ERROR(format::open(path("long.mirl"), password), unexpectedTrailingData);
    EXPECT_MEDIA_ERROR(format::open(path("a.mirl"), "not the password"),
                       wrongPasswordOrCorruptHeader);
}

TEST_F(ReaderTest, FileShortenedAfterOpeningFailsTheLostChunks) {
    fs::resize_file(path("a.mirl"), 128 + 5 * (chunk + 16));
    EXPECT_MEDIA_ERROR(reader_->readPlaintext(7 * chunk, 1), truncatedFile);
    EXPECT_EQ(reader_->readPlaintext(4 * chunk, 3), expected(4 * chunk, 3));
}

TEST_F(ReaderTest, OpeningRefusesWhatIsNoContainer) {
    fs::create_directory(path("dir"));
    EXPECT_MEDIA_ERROR(format::open(path("dir"), password), notEncryptedFile);
    testing::writeFile(path("small"), testing::patternBytes(127));
    EXPECT_MEDIA_ERROR(format::open(path("small"), password), truncatedFile);
    EXPECT_THROW(format::open(path("missing"), password), std::system_error);
}

TEST_F(ReaderTest, RefersToTheOpenFileOnly) {
    fs::rename(path("a.mirl"), path("renamed.mirl"));
    EXPECT_TRUE(reader_->refersToFile(path("renamed.mirl")));
    fs::create_hard_link(path("renamed.mirl"), path("hard.mirl"));
    EXPECT_TRUE(reader_->refersToFile(path("hard.mirl")));
    fs::copy_file(path("renamed.mirl"), path("copy.mirl"));
    EXPECT_FALSE(reader_->refersToFile(path("copy.mirl")));
    fs::create_symlink(path("renamed.mirl"), path("sym.mirl"));
    EXPECT_FALSE(reader_->refersToFile(path("sym.mirl")));
    EXPECT_FALSE(reader_->refersToFile(path("nothing")));
}

TEST_F(ReaderTest, IndependentCopyOutlivesItsOriginAndItsPath) {
    auto copy = reader_->makeIndependentCopy();
    reader_.reset();
    fs::remove(path("a.mirl"));
    testing::writeFile(path("a.mirl"), {1, 2, 3});
    EXPECT_EQ(copy->readPlaintext(5 * chunk, 100), expected(5 * chunk, 100));
    EXPECT_EQ(copy->cacheMissCount(), 1u);
}

}  // namespace
}  // namespace mirl
