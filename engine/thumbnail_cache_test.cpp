/*
 * Runs the cache against a scratch folder made for each test, with the application's services
 * replaced by lambdas that read the fixture's fields. A test changes such a field and the next
 * cache call sees the new value. Damaged and borderline files are built byte by byte with header,
 * put and putRecord, then handed to ThumbnailCache::read or fileIsCached. Outcomes are judged by
 * the return value, the bytes and names left in the folder, the captured log text and the counters
 * for trimming and listing invalidation. A parameterized suite ties each kind of bad file to the
 * reason logged for it.
 */
#include "engine/thumbnail_cache.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#include "platform/media/image_codec.h"

namespace mirl {

// Reaches the private writer so that a test can choose the encoder and the metadata. The cache's
// friend declaration names this struct in namespace mirl, so it has to stay outside the unnamed
// namespace below. No lock is taken here; the tests call the cache from a single thread.
struct ThumbnailCacheTestAccess {
    static bool writeCacheLocked(const std::vector<Thumbnail>& thumbnails,
                                 const ThumbnailCache::VideoMetadata& metadata,
                                 const std::filesystem::path& url,
                                 const ThumbnailCache::ImageEncoder& encoder) {
        return ThumbnailCache::writeCacheLocked(thumbnails, metadata, url, encoder);
    }
};

namespace {

namespace fs = std::filesystem;
using platform::media::Image;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Makes an opaque image of one colour, four bytes per pixel. Widening the width first keeps the
// whole product in size_t; 8192 x 1 pixels give 32,768 bytes.
Image solidImage(int width, int height, std::uint8_t red) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = red;
        rgba[i + 1] = 40;
        rgba[i + 2] = 200;
        rgba[i + 3] = 255;
    }
    return Image(width, height, std::move(rgba));
}

Bytes jpegOf(int width, int height) {
    return *platform::media::ImageCodec::encodeJpeg(solidImage(width, height, 90), 0.75);
}

// A JPEG whose header claims another size; the pixels are never decoded.
Bytes jpegClaiming(int width, int height) {
    Bytes jpeg = jpegOf(16, 16);
    // Looks for a start-of-frame marker, FF C0 (baseline) or FF C2 (progressive). After the two
    // marker bytes come a two-byte length and one byte of precision, so the height is at i + 5 and
    // the width at i + 7, high byte first. A width of 8193 is 0x2001 and is stored as 20 01. The
    // loop bound keeps i + 8 inside the data.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no SOF marker";
    return jpeg;
}

// Appends the value's bytes as they lie in memory, which matches the file layout on a
// little-endian machine. The argument's type decides how many bytes are written, so callers must
// pass the exact width: a plain int would add four bytes where a length field needs eight.
template <typename T>
void put(Bytes& out, T value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Appending field by field gives 1 + 8 + 8 = 17 bytes, where a struct would bring padding with it.
// The default size and time need not match the test's video, because read takes only a name and
// compares nothing with a video.
Bytes header(std::uint8_t version = 2, std::uint64_t size = 1234, std::int64_t mtime = 5678) {
    Bytes out;
    put(out, version);
    put(out, size);
    put(out, mtime);
    return out;
}

void putRecord(Bytes& out, double time, const Bytes& jpeg) {
    // The length covers the time and the image but not itself: a 50-byte image gives 58 here and
    // takes up 66 bytes in the file.
    put(out, static_cast<std::int64_t>(jpeg.size() + 8));
    put(out, time);
    out.insert(out.end(), jpeg.begin(), jpeg.end());
}

// Copies the bytes out because fields start at odd offsets such as 1 and 9, where a direct 8-byte
// access would be misaligned. The caller must make sure that the whole value lies inside the
// buffer.
template <typename T>
T get(const Bytes& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Each test gets a new fixture object, so the log, the counters and the settings below start
// afresh.
class ThumbnailCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterized test contains a slash, as in
        // RejectsAndDeletesTheWholeFile/TooWide, which would otherwise add a directory level to
        // the path.
        std::replace(test.begin(), test.end(), '/', '-');
        root_ = fs::path(MIRL_BINARY_DIR) / "test-scratch" /
                ("thumbnail-cache-" + std::to_string(::getpid()) + "-" + test);
        // Removes what an aborted run with the same process id and test name may have left behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "logs");
        folder_ = root_ / "thumb_cache";
        fs::create_directories(folder_);
        video_ = root_ / "video.mp4";
        writeFile(video_, Bytes(3000, 7));

        Logger::TestConfiguration logging;
        // Log text piles up over the whole test, so a later search also finds messages of earlier
        // calls unless log_ is cleared in between.
        logging.standardOutput = [this](std::string_view line) { log_ += line; };
        logging.logsFolder = root_ / "logs";
        Logger::configureForTesting(logging);

        // The lambdas capture this and look at the fields when called, so a test may change
        // privacy_, limit_, folderSize_ or folder_ after setup.
        ThumbnailCache::Services services;
        services.privacyMode = [this] { return privacy_; };
        services.cacheLimitMebibytes = [this] { return limit_; };
        services.folder = [this] { return folder_; };
        services.folderSize = [this] { return folderSize_; };
        services.startTrimming = [this] { ++trims_; };
        services.invalidateFolderListing = [this] { ++invalidations_; };
        ThumbnailCache::setServices(services);
    }
    void TearDown() override {
        // The services and the log sink point into this fixture, which is destroyed after the
        // test, so both are detached here before the scratch folder goes.
        ThumbnailCache::setServices(std::nullopt);
        Logger::resetForTesting();
        fs::remove_all(root_);
    }

    static void writeFile(const fs::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Yields an empty vector when the file cannot be opened, so comparing the result with
    // non-empty contents also catches a missing file.
    static Bytes readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The cache name is the bare file name, without an extension. The path is built on each call
    // and so follows changes to folder_.
    fs::path cacheFile() const { return folder_ / "abc"; }
    // Takes the values the cache should have stored, with the modification time cut to whole
    // seconds as in the file header.
    ThumbnailCache::VideoMetadata videoMetadata() const {
        struct stat info {};
        ::stat(video_.c_str(), &info);
        return {static_cast<std::uint64_t>(info.st_size),
                static_cast<std::int64_t>(info.st_mtim.tv_sec)};
    }
    // Keeps the times in the order given, so tests can pass unsorted ones. The red value starts at
    // 50 and rises by 40 per image, which makes the images of a short strip differ.
    std::vector<Thumbnail> strip(std::initializer_list<double> times) const {
        std::vector<Thumbnail> out;
        std::uint8_t shade = 10;
        for (double t : times) out.push_back(Thumbnail{t, solidImage(32, 18, shade += 40)});
        return out;
    }
    // Includes names that start with a dot, so a leftover temporary file would show up. Directory
    // order is unspecified; the tests therefore compare against one name or none.
    std::vector<fs::path> folderEntries() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder_))
            entries.push_back(entry.path().filename());
        return entries;
    }

    fs::path root_, folder_, video_;
    std::string log_;
    // These starting values let a write go through without trimming: privacy off, a limit of 500
    // MiB and an empty folder.
    bool privacy_ = false;
    std::int64_t limit_ = 500;
    std::int64_t folderSize_ = 0;
    int trims_ = 0;
    int invalidations_ = 0;
};

TEST_F(ThumbnailCacheTest, WritesHeaderAndSortedRecordsAndReadsThemBack) {
    // The times are deliberately out of order; the writer has to sort them.
    ThumbnailCache::write(strip({2.5, 0.0, 1.25}), "abc", video_);

    const Bytes bytes = readFile(cacheFile());
    const auto metadata = videoMetadata();
    ASSERT_GE(bytes.size(), 17u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(get<std::uint64_t>(bytes, 1), metadata.size);
    EXPECT_EQ(get<std::int64_t>(bytes, 9), metadata.modificationTime);
    // Walks the records: the length is at offset, the time 8 bytes on and the image 16 bytes on.
    // The step is 8 + length because the length leaves itself out. Landing exactly on the file
    // size shows that nothing follows the last record.
    std::size_t offset = 17;
    std::vector<double> times;
    while (offset < bytes.size()) {
        const auto length = get<std::int64_t>(bytes, offset);
        times.push_back(get<double>(bytes, offset + 8));
        EXPECT_EQ(bytes[offset + 16], 0xFF);  // a JPEG file starts at the image bytes
        EXPECT_EQ(bytes[offset + 17], 0xD8);
        offset += 8 + static_cast<std::size_t>(length);
    }
    EXPECT_EQ(offset, bytes.size());
    EXPECT_THAT(times, ::testing::ElementsAre(0.0, 1.25, 2.5));
    EXPECT_EQ(invalidations_, 1);
    EXPECT_THAT(log_, HasSubstr("[thumbcache][d] Writing thumbnail cache..."));
    EXPECT_THAT(log_, HasSubstr("[thumbcache][d] Finished writing thumbnail cache."));
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("abc"));  // no temporary left

    const auto read = ThumbnailCache::read("abc");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0].realTime, 0.0);
    EXPECT_EQ((*read)[2].realTime, 2.5);
    // Only the dimensions are compared, since JPEG does not preserve pixel values exactly.
    EXPECT_EQ((*read)[1].cgImage.width(), 32);
    EXPECT_EQ((*read)[1].cgImage.height(), 18);
    EXPECT_THAT(log_, HasSubstr("[thumbcache][d] Finished reading thumbnail cache, 3 in total"));
}

TEST_F(ThumbnailCacheTest, StalenessFollowsTheVideosSizeAndModificationTime) {
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video_));  // no file yet
    ThumbnailCache::write(strip({0, 1}), "abc", video_);
    EXPECT_TRUE(ThumbnailCache::fileIsCached("abc", video_));

    // The first entry leaves the access time alone; the second sets the modification time to
    // 1,000,000 seconds after the epoch, far from the present, so the test need not wait for the
    // clock to move on.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, video_.c_str(), times, 0), 0);
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video_));
    EXPECT_TRUE(fs::exists(cacheFile()));  // kept for the next write to replace

    // This write stores the altered time in the header, so the entry matches again.
    ThumbnailCache::write(strip({0, 1}), "abc", video_);
    EXPECT_TRUE(ThumbnailCache::fileIsCached("abc", video_));
    writeFile(video_, Bytes(3001, 7));
    // Rewriting the video gave it a new modification time. Putting the old one back leaves the
    // size, 3001 instead of 3000 bytes, as the only difference.
    ASSERT_EQ(::utimensat(AT_FDCWD, video_.c_str(), times, 0), 0);
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video_));
    EXPECT_TRUE(fs::exists(cacheFile()));
}

TEST_F(ThumbnailCacheTest, StalenessWithoutVideoAttributesIsFalse) {
    ThumbnailCache::write(strip({0}), "abc", video_);
    // Without a size and time to compare with, the answer is false, but the cache file stays
    // because its own header is readable.
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", std::nullopt));
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", root_ / "missing.mp4"));
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot get video file attributes"));
    EXPECT_TRUE(fs::exists(cacheFile()));
}

TEST_F(ThumbnailCacheTest, StalenessDeletesAFileOfAnotherVersion) {
    // The header has its full 17 bytes and differs from a good one only in the version.
    writeFile(cacheFile(), header(1));
    const int before = invalidations_;
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video_));
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_EQ(invalidations_, before + 1);
    EXPECT_THAT(log_,
                HasSubstr("[thumbcache][w] Invalid thumbnail cache metadata; deleting cache"));

    writeFile(cacheFile(), Bytes{2, 1, 2, 3});  // truncated header
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video_));
    EXPECT_FALSE(fs::exists(cacheFile()));
}

// One bad file and the reason that must appear in the log, which pins down the check that refused
// it. The content is a function, so a file, which may exceed 16 MiB, is built only when its case
// runs.
struct Rejection {
    const char* name;
    std::function<Bytes()> content;
    const char* reason;
    // googletest finds this by argument-dependent lookup and prints the case name instead of the
    // object's raw bytes.
    friend void PrintTo(const Rejection& rejection, std::ostream* out) { *out << rejection.name; }
};

class ThumbnailCacheRejectionTest : public ThumbnailCacheTest,
                                    public ::testing::WithParamInterface<Rejection> {};

TEST_P(ThumbnailCacheRejectionTest, RejectsAndDeletesTheWholeFile) {
    writeFile(cacheFile(), GetParam().content());
    // Taken before the read, so the check below counts exactly one invalidation for the deletion.
    const int before = invalidations_;
    EXPECT_FALSE(ThumbnailCache::read("abc"));
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_EQ(invalidations_, before + 1);
    EXPECT_THAT(log_, HasSubstr(std::string("[thumbcache][w] Invalid thumbnail cache (") +
                                GetParam().reason + "); deleting cache"));
}

// A header and one good record. Cases that append something bad to it show that a good record does
// not save the rest of the file.
Bytes validFile() {
    Bytes out = header();
    putRecord(out, 1.0, jpegOf(16, 9));
    return out;
}

// Adds a length field followed by zero bytes, the first eight of which read as the valid time 0.0,
// so only the length can be at fault. Length 8 leaves an image of 0 bytes. Length 100 with 20
// bytes following runs past the end. Length 16,777,225 is 8 + 16,777,217, an image one byte over
// 16 MiB, and its padding is just as long so that the bounds check passes.
Bytes withRecordLength(std::int64_t length, std::size_t padding) {
    Bytes out = validFile();
    put(out, length);
    out.insert(out.end(), padding, 0);
    return out;
}

// The image is valid, so the time alone decides the outcome.
Bytes withTime(double time) {
    Bytes out = header();
    putRecord(out, time, jpegOf(16, 9));
    return out;
}

Bytes withImage(const Bytes& jpeg) {
    Bytes out = validFile();
    putRecord(out, 2.0, jpeg);
    return out;
}

// The expected reasons show how the checks divide the work: a length below 8 is a header error, a
// length with too few bytes behind it is a bounds error, and an empty or oversized image or a bad
// time is a payload error. Of the claimed sizes, 8193 is one pixel over the side limit, while 8192
// x 4097 keeps both sides in range but gives 33,562,624 pixels, over the 33,554,432 allowed. The
// last lambda names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailCacheRejectionTest,
    ::testing::Values(
        Rejection{"TooShortForAHeader", [] { return Bytes(16, 2); }, "invalid file size"},
        Rejection{"WrongVersion",
                  [] {
                      Bytes out = validFile();
                      out[0] = 3;
                      return out;
                  },
                  "unsupported or truncated metadata"},
        Rejection{"HeaderOnly", [] { return header(); }, "empty cache"},
        Rejection{"OneStrayByte",
                  [] {
                      // A single byte cannot hold the 8-byte length.
                      Bytes out = validFile();
                      out.push_back(0);
                      return out;
                  },
                  "invalid record header"},
        Rejection{"SixteenStrayBytes",
                  [] {
                      // Sixteen bytes have room for a length and a time, but the length reads as
                      // 0, less than the 8 bytes the time needs.
                      Bytes out = validFile();
                      out.insert(out.end(), 16, 0);
                      return out;
                  },
                  "invalid record header"},
        Rejection{"NegativeLength", [] { return withRecordLength(-1, 16); },
                  "invalid record header"},
        Rejection{"LengthSeven", [] { return withRecordLength(7, 16); }, "invalid record header"},
        Rejection{"LengthEight", [] { return withRecordLength(8, 16); }, "invalid record payload"},
        Rejection{"LengthPastTheEnd", [] { return withRecordLength(100, 20); },
                  "record exceeds file bounds"},
        Rejection{"ImageOverSixteenMebibytes",
                  [] { return withRecordLength(16'777'225, 16'777'225); },
                  "invalid record payload"},
        Rejection{"NegativeTime", [] { return withTime(-1.0); }, "invalid record payload"},
        Rejection{"InfiniteTime", [] { return withTime(std::numeric_limits<double>::infinity()); },
                  "invalid record payload"},
        Rejection{"NaNTime", [] { return withTime(std::nan("")); }, "invalid record payload"},
        Rejection{"NotAJpeg", [] { return withImage(Bytes(50, 0x42)); }, "invalid image data"},
        Rejection{"TooWide", [] { return withImage(jpegClaiming(8193, 10)); },
                  "invalid image data"},
        Rejection{"TooManyPixels", [] { return withImage(jpegClaiming(8192, 4097)); },
                  "invalid image data"},
        Rejection{"TruncatedJpeg",
                  [] {
                      // The beginning still looks like a JPEG, but two thirds of the data are
                      // gone.
                      Bytes jpeg = jpegOf(16, 9);
                      jpeg.resize(jpeg.size() / 3);
                      return withImage(jpeg);
                  },
                  "invalid image data"},
        Rejection{"ThousandAndOneRecords",
                  [] {
                      Bytes out = header();
                      const Bytes jpeg = jpegOf(8, 8);
                      // Times run from 0 to 1000 and each record is valid by itself, so only the
                      // count is over the limit.
                      for (int i = 0; i < 1001; ++i) putRecord(out, i, jpeg);
                      return out;
                  },
                  "too many records"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbnailCacheTest, RejectsAFileOverTwoHundredFiftySixMebibytes) {
    writeFile(cacheFile(), validFile());
    // One byte more than 256 MiB. The file begins with valid content, so the size is the only
    // ground for refusing it.
    fs::resize_file(cacheFile(), 268'435'457);  // sparse: nothing of it is read
    EXPECT_FALSE(ThumbnailCache::read("abc"));
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_THAT(log_, HasSubstr("Invalid thumbnail cache (invalid file size); deleting cache"));
}

TEST_F(ThumbnailCacheTest, AcceptsTheLimitsThemselves) {
    Bytes out = header();
    // Negative zero is not less than zero and has to pass; a test of the sign bit would wrongly
    // refuse it.
    putRecord(out, -0.0, jpegOf(8, 8));
    putRecord(out, 3.0, jpegOf(8192, 1));
    // Adds 998 records to the two above, making 1000. Their times fall from 998 to 1, so the
    // reader has to sort them, and 3.0 occurs twice, which is allowed.
    for (int i = 2; i < 1000; ++i) putRecord(out, 1000.0 - i, jpegOf(2, 2));
    writeFile(cacheFile(), out);
    const auto read = ThumbnailCache::read("abc");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1000u);
    EXPECT_TRUE(std::is_sorted(read->begin(), read->end(),
                               [](auto& a, auto& b) { return a.realTime < b.realTime; }));
    // Only the record at negative zero is 8 pixels wide, so this shows that it was sorted to the
    // front.
    EXPECT_EQ(read->front().cgImage.width(), 8);
}

TEST_F(ThumbnailCacheTest, DamagedFilesAreRejectedWholeOrReadSorted) {
    ThumbnailCache::write(strip({0, 1, 2, 3}), "abc", video_);
    const Bytes original = readFile(cacheFile());
    // The fixed seed gives the same sequence of random numbers on every run, so a failing round
    // can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 150; ++round) {
        Bytes damaged = original;
        switch (round % 3) {
            case 0:  // flip a few bytes anywhere
                for (int i = 0; i < 3; ++i)
                    damaged[random() % damaged.size()] ^= 1 << (random() % 8);
                break;
            case 1:  // cut the file short
                // The new size is at most one byte below the original and may be 0, which leaves
                // an empty file.
                damaged.resize(random() % damaged.size());
                break;
            default:  // damage a record header
                // Offsets 17 to 32 hold the length and the time of the first record.
                damaged[17 + random() % 16] = static_cast<std::uint8_t>(random());
                break;
        }
        writeFile(cacheFile(), damaged);
        const auto read = ThumbnailCache::read("abc");
        // Either outcome is acceptable, since a flipped bit in the stored video size or in the
        // picture data can leave a readable strip. What must hold is that a returned strip is
        // sorted with real images, and that a refused file is gone.
        if (read) {
            EXPECT_TRUE(fs::exists(cacheFile()));
            EXPECT_TRUE(std::is_sorted(read->begin(), read->end(),
                                       [](auto& a, auto& b) { return a.realTime < b.realTime; }));
            for (const auto& thumbnail : *read) EXPECT_FALSE(thumbnail.cgImage.isNull());
        } else {
            EXPECT_FALSE(fs::exists(cacheFile())) << "round " << round;
        }
    }
}

TEST_F(ThumbnailCacheTest, ReadingAMissingFileDeletesNothingAndInvalidates) {
    EXPECT_FALSE(ThumbnailCache::read("abc"));
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot open thumbnail cache"));
    // A failed open still invalidates the folder listing, unlike removing a missing file, which
    // leaves the counter alone.
    EXPECT_EQ(invalidations_, 1);
}

TEST_F(ThumbnailCacheTest, PrivacyModeWritesNothingAndKeepsExistingFiles) {
    writeFile(cacheFile(), validFile());
    privacy_ = true;
    ThumbnailCache::write(strip({0, 1}), "abc", video_);
    // The first name shows that an existing file is not replaced, this one that no new file
    // appears.
    ThumbnailCache::write(strip({0, 1}), "other", video_);
    EXPECT_EQ(readFile(cacheFile()), validFile());
    EXPECT_FALSE(fs::exists(folder_ / "other"));
    EXPECT_THAT(log_, HasSubstr("[thumbcache][d] Skipping thumbnail cache write (privacy mode)"));
}

TEST_F(ThumbnailCacheTest, SizeLimitOfZeroOrLessWritesNothing) {
    for (std::int64_t limit : {0, -1}) {
        limit_ = limit;
        ThumbnailCache::write(strip({0, 1}), "abc", video_);
        EXPECT_FALSE(fs::exists(cacheFile()));
    }
    // The write ends before the folder size is looked at for trimming.
    EXPECT_EQ(trims_, 0);
}

TEST_F(ThumbnailCacheTest, FolderOverTheLimitIsTrimmedAndTheFileStillWritten) {
    limit_ = 1;
    folderSize_ = 1'048'576;  // at the limit: no trimming
    ThumbnailCache::write(strip({0}), "abc", video_);
    EXPECT_EQ(trims_, 0);
    // One byte over 1 MiB starts trimming, so the comparison is strict. The replaced service only
    // counts, and folderSize_ stays too high, yet the file is written: the write does not wait for
    // space to be freed.
    folderSize_ = 1'048'577;
    ThumbnailCache::write(strip({0}), "abc", video_);
    EXPECT_EQ(trims_, 1);
    EXPECT_TRUE(ThumbnailCache::read("abc"));
}

TEST_F(ThumbnailCacheTest, RefusedWritesKeepTheOldFile) {
    ThumbnailCache::write(strip({0, 1}), "abc", video_);
    const Bytes original = readFile(cacheFile());

    ThumbnailCache::write({}, "abc", video_);
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Refusing to write invalid thumbnail count 0"));
    std::vector<Thumbnail> tooMany(1001, Thumbnail{0, solidImage(2, 2, 1)});
    ThumbnailCache::write(tooMany, "abc", video_);
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Refusing to write invalid thumbnail count 1001"));

    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        // The bad time comes with a valid one, so one invalid entry is enough to refuse the whole
        // strip.
        ThumbnailCache::write(strip({0, bad}), "abc", video_);
    }
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot cache thumbnail with invalid timestamp"));

    ThumbnailCache::write(strip({0}), "abc", root_ / "missing.mp4");
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot get video file attributes"));

    // One comparison at the end covers all the refused writes above, and the listing shows that
    // they left no temporary file.
    EXPECT_EQ(readFile(cacheFile()), original);
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("abc"));
}

TEST_F(ThumbnailCacheTest, UnboundedJpegDataFailsTheWrite) {
    ThumbnailCache::write(strip({0, 1}), "abc", video_);
    const Bytes original = readFile(cacheFile());
    const auto metadata = videoMetadata();
    // The encoder fails, succeeds without any bytes, or returns one byte more than 16 MiB.
    const std::vector<ThumbnailCache::ImageEncoder> encoders = {
        [](const Image&) { return std::optional<Bytes>(); },
        [](const Image&) { return std::optional<Bytes>(Bytes{}); },
        [](const Image&) { return std::optional<Bytes>(Bytes(16'777'217, 1)); },
    };
    for (const auto& encoder : encoders) {
        // Cleared so that each encoder has to produce the message itself.
        log_.clear();
        EXPECT_FALSE(
            ThumbnailCacheTestAccess::writeCacheLocked(strip({0}), metadata, cacheFile(), encoder));
        EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot generate bounded jpeg data"));
    }
    // Exactly 16 MiB is still allowed.
    EXPECT_TRUE(ThumbnailCacheTestAccess::writeCacheLocked(
        strip({0}), metadata, root_ / "big",
        [](const Image&) { return std::optional<Bytes>(Bytes(16'777'216, 1)); }));
    // 17 bytes of header, 16 for the length and time, and the image: 16,777,249 in all. The file
    // lies outside folder_, so the listing checked below still holds one name.
    EXPECT_EQ(fs::file_size(root_ / "big"), 17u + 16 + 16'777'216);
    EXPECT_EQ(readFile(cacheFile()), original);
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("abc"));
}

TEST_F(ThumbnailCacheTest, WritingTwiceLeavesOneFileOfTheSecondList) {
    ThumbnailCache::write(strip({0, 1, 2}), "abc", video_);
    // The second strip is shorter and shares no time with the first, so appended, merged or
    // leftover records would show.
    ThumbnailCache::write(strip({5, 6}), "abc", video_);
    const auto read = ThumbnailCache::read("abc");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].realTime, 5);
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("abc"));
}

TEST_F(ThumbnailCacheTest, CreatesAMissingFolder) {
    fs::remove_all(folder_);
    ThumbnailCache::write(strip({0}), "abc", video_);
    EXPECT_TRUE(fs::exists(cacheFile()));
}

TEST_F(ThumbnailCacheTest, AFolderThatCannotBeMadeFailsTheWrite) {
    writeFile(root_ / "plain-file", Bytes{1});
    // A regular file stands where a directory is needed, so creating the folder fails with
    // ENOTDIR, which is 20 on Linux.
    folder_ = root_ / "plain-file" / "thumb_cache";
    ThumbnailCache::write(strip({0}), "abc", video_);
    EXPECT_THAT(log_, HasSubstr("[thumbcache][e] Cannot create thumbnail cache directory "
                                "domain=NSPOSIXErrorDomain code=20"));
    // The write stopped before it changed any file, so the listing stays valid.
    EXPECT_EQ(invalidations_, 0);
}

TEST_F(ThumbnailCacheTest, RemoveDeletesOneFile) {
    ThumbnailCache::write(strip({0}), "abc", video_);
    ThumbnailCache::write(strip({0}), "keep", video_);
    const int before = invalidations_;
    ThumbnailCache::remove("abc");
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_TRUE(fs::exists(folder_ / "keep"));
    EXPECT_EQ(invalidations_, before + 1);
    ThumbnailCache::remove("abc");  // nothing there: no action
    EXPECT_EQ(invalidations_, before + 1);
}

TEST_F(ThumbnailCacheTest, ClearingRemovesEverythingAndRecreatesTheFolder) {
    ThumbnailCache::write(strip({0}), "abc", video_);
    // Shaped like a leftover temporary file, which clearing has to remove along with the named
    // entries.
    writeFile(folder_ / ".abc.0000.tmp", Bytes{1});
    const int before = invalidations_;
    ThumbnailCache::clearThumbnailCache();
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(folderEntries().empty());
    // Clearing invalidates the listing once, however many files it deletes.
    EXPECT_EQ(invalidations_, before + 1);
}

}  // namespace
}  // namespace mirl
