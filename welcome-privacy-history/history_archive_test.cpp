/*
 * Tests the history file format in both directions. Some tests encode and decode with our own
 * code; others exchange files with a Python helper built on plistlib, so that a mistake shared by
 * our encoder and decoder still shows. Records for the helper are written as lines of
 * tab-separated fields, turned into a property list by its write command and then decoded here.
 * The last test covers how a new record derives its fields from a URL.
 */
#include "welcome-privacy-history/history_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "foundation/utility_resume_positions.h"
#include "welcome-privacy-history/keyed_archive_error.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Date = PlaybackHistory::Date;

// A date given in seconds since 2001, exact to the nanosecond.
Date dateAt(double secondsSinceReference) {
    using namespace std::chrono;
    // floor, not truncation, keeps the fraction from being negative: -12.5 becomes -13 whole
    // seconds plus 500,000,000 nanoseconds. Converting the parts apart also keeps precision, since
    // a present-day date in nanoseconds is more than a double can hold exactly.
    double whole = std::floor(secondsSinceReference);
    return Date(seconds(static_cast<std::int64_t>(whole) + 978307200) +
                nanoseconds(std::llround((secondsSinceReference - whole) * 1e9)));
}

// Gives a test its own temporary folder, with a random number in its name so that runs at the same
// time do not share files, and deletes it afterwards.
class HistoryArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirl-history-archive-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    static std::string readFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void writeFile(const fs::path& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the helper or the decoder opens it.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Runs the plistlib helper; gives its standard output, fails on a
    // non-zero exit.
    static std::string python(const std::string& arguments) {
        // The shell splits the arguments at spaces, so a path passed here must not contain one.
        // Standard error joins the output so that a Python traceback appears in the failure
        // message.
        std::string command = std::string(MIRL_PYTHON3) + " " + MIRL_TEST_DATA_DIR +
                              "/history_plist.py " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        // pclose waits for the helper to end, so a file it writes is finished when this returns.
        int status = pclose(pipe);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    HistoryArchive::Decoded decodeFile(const fs::path& file,
                                       const PlaybackHistory::ResumeProgressLookup& lookup = {}) {
        return HistoryArchive::decode(readFile(file), lookup);
    }

    fs::path dir_;
};

// Two different identities of the form the lookup accepts: 32 lowercase letters here.
const std::string kMd5A = std::string(32, 'a');
const std::string kMd5B = std::string(32, 'b');

// The first record has an escaped URL and fractional times; the second has a date before 2001, no
// duration and a resume position that must not survive encoding. The fractions are exact in
// binary, so tests can compare with equality.
std::vector<PlaybackHistory> sampleRecords() {
    return {
        PlaybackHistory("file:///home/me/a%20b.mkv", "a b.mkv", kMd5A, true, dateAt(789012345.25),
                        VideoTime(5400.5), std::nullopt),
        PlaybackHistory("https://example.com/v/clip.mp4?x=1", "clip.mp4", kMd5B, false,
                        dateAt(-12.5), VideoTime(0), VideoTime(30)),
    };
}

TEST_F(HistoryArchiveTest, RoundTripTakesResumePositionsFromTheLookup) {
    std::string bytes = HistoryArchive::encode(sampleRecords());
    auto decoded =
        HistoryArchive::decode(bytes, [](const std::string& md5) -> std::optional<VideoTime> {
            // Answers for the first record alone, so the test shows both a position found and one
            // missing.
            if (md5 == kMd5A) return VideoTime(12.5);
            return std::nullopt;
        });
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_TRUE(decoded.skippedPositions.empty());
    const PlaybackHistory& first = decoded.records[0];
    EXPECT_EQ(first.url(), "file:///home/me/a%20b.mkv");
    EXPECT_EQ(first.name(), "a b.mkv");
    EXPECT_EQ(first.resumeStateMd5(), kMd5A);
    EXPECT_TRUE(first.played());
    EXPECT_EQ(first.addedDate(), dateAt(789012345.25));
    EXPECT_EQ(first.duration(), VideoTime(5400.5));
    EXPECT_EQ(first.resumeProgress(), std::optional<VideoTime>(VideoTime(12.5)));
    // The resume position is not stored: the second record's is gone.
    EXPECT_FALSE(decoded.records[1].resumeProgress().has_value());
    EXPECT_FALSE(decoded.records[1].played());
    // No records still make an array as root, so decoding gives an empty list and does not throw.
    EXPECT_TRUE(HistoryArchive::decode(HistoryArchive::encode({}), {}).records.empty());
}

// A history of many records decodes whole and in order. Each object and
// array element is reached once: the file's list was once walked from its
// start for every reference, which left a user with 100,000 records waiting
// hours for the history window.
TEST_F(HistoryArchiveTest, AHundredThousandRecordsDecodeWholeAndInOrder) {
    constexpr int count = 100000;
    std::vector<PlaybackHistory> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Episode " + std::to_string(i) + ".mkv";
        // The identities repeat, running from 'a' to 'f' over and over, which shows that decoding
        // does not merge records of equal identity. Dates fall by one second per record, matching
        // the newest-first order.
        records.emplace_back("file:///videos/" + name, name, std::string(32, 'a' + i % 6), i % 2,
                             dateAt(700000000.0 - i), VideoTime(i), std::nullopt);
    }
    writeFile(path("long.plist"), HistoryArchive::encode(records));
    auto decoded = decodeFile(path("long.plist"));
    ASSERT_EQ(decoded.records.size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(decoded.skippedPositions.empty());
    // Both ends and the middle are sampled; a lost or shifted record would change the count or the
    // later names.
    for (int i : {0, 1, count / 2, count - 1}) {
        EXPECT_EQ(decoded.records[i].name(), records[i].name()) << i;
        EXPECT_EQ(decoded.records[i].url(), records[i].url()) << i;
        EXPECT_EQ(decoded.records[i].addedDate(), records[i].addedDate()) << i;
        EXPECT_EQ(decoded.records[i].duration(), records[i].duration()) << i;
        EXPECT_EQ(decoded.records[i].played(), records[i].played()) << i;
    }
}

TEST_F(HistoryArchiveTest, PlistlibReadsOurFiles) {
    writeFile(path("ours.plist"), HistoryArchive::encode(sampleRecords()));
    std::string output = python("read " + path("ours.plist").string());
    // The columns are URL, name, identity, played, seconds since 2001 and duration. The second
    // record's resume position of 30 appears nowhere.
    EXPECT_EQ(output,
              "file:///home/me/a%20b.mkv\ta b.mkv\t" + kMd5A + "\t1\t789012345.25\t5400.5\n" +
                  "https://example.com/v/clip.mp4?x=1\tclip.mp4\t" + kMd5B + "\t0\t-12.5\t0.0\n");
}

TEST_F(HistoryArchiveTest, ReadsFilesWrittenByPlistlib) {
    // The same two records must decode alike with and without the option line, which is passed to
    // the helper at the head of the file.
    for (const char* options : {"", "#mutable nsstring\n"}) {
        writeFile(path("records.txt"), std::string(options) + "file:///m/one.mkv\tone.mkv\t" +
                                           kMd5A + "\t1\t700000000.5\t61.25\n" +
                                           "https://h/two.mp4\ttwo\t" + kMd5B + "\t0\t1.0\t2.0\n");
        python("write " + path("records.txt").string() + " " + path("theirs.plist").string());
        auto decoded = decodeFile(path("theirs.plist"));
        ASSERT_EQ(decoded.records.size(), 2u) << options;
        EXPECT_EQ(decoded.records[0].url(), "file:///m/one.mkv");
        EXPECT_EQ(decoded.records[0].name(), "one.mkv");
        EXPECT_EQ(decoded.records[0].addedDate(), dateAt(700000000.5));
        EXPECT_EQ(decoded.records[0].duration(), VideoTime(61.25));
        EXPECT_TRUE(decoded.records[0].played());
        EXPECT_EQ(decoded.records[1].resumeStateMd5(), kMd5B);
    }
}

TEST_F(HistoryArchiveTest, OptionalKeysDefaultAndIncompleteRecordsAreSkipped) {
    // A dash leaves the key out. Played and duration fall back to false and zero, while a record
    // without URL, name, identity or date is dropped.
    writeFile(path("records.txt"), "file:///a.mkv\ta\t" + kMd5A +
                                       "\t-\t10\t-\n" +  // no played, no duration
                                       "file:///b.mkv\tb\t" + kMd5B + "\t1\t-\t5\n" +   // no date
                                       "-\tc\t" + kMd5B + "\t1\t10\t5\n" +              // no URL
                                       "file:///d.mkv\t-\t" + kMd5B + "\t1\t10\t5\n" +  // no name
                                       "file:///e.mkv\te\t-\t1\t10\t5\n" +  // no identity
                                       "file:///f.mkv\tf\t" + kMd5A + "\t0\t10\t7\n");
    python("write " + path("records.txt").string() + " " + path("theirs.plist").string());
    auto decoded = decodeFile(path("theirs.plist"));
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_FALSE(decoded.records[0].played());
    EXPECT_EQ(decoded.records[0].duration(), VideoTime(0));
    EXPECT_EQ(decoded.records[1].url(), "file:///f.mkv");
    // Positions count elements of the file, so the sixth line, at position 5, is the second
    // decoded record.
    EXPECT_EQ(decoded.skippedPositions, (std::vector<std::size_t>{1, 2, 3, 4}));
}

// The fuzzer's find: a date past what the clock holds (the year 2268) once
// overflowed the conversion to nanoseconds.
TEST_F(HistoryArchiveTest, ADateTheClockCannotHoldDropsItsRecord) {
    // The first element of this stored file has the date out of range. It must cost that record
    // and not its neighbour.
    auto decoded =
        decodeFile(fs::path(MIRL_SOURCE_DIR) / "welcome-privacy-history/fuzz/history_file_seeds" /
                   "crash-date-past-the-clock.plist");
    ASSERT_EQ(decoded.records.size(), 1u);
    EXPECT_EQ(decoded.records[0].url(), "file:///m/near.mkv");
    EXPECT_EQ(decoded.skippedPositions, (std::vector<std::size_t>{0}));

    // Dates near either end of the clock's range: one second inside loads.
    struct Case {
        std::string date;
        bool loads;
    };
    // Signed 64-bit nanoseconds end about 9223372036.85 seconds either side of 1970. Less the
    // 978307200 seconds from 1970 to 2001, the limits are about 8245064836.85 and -10201679236.85.
    // The whole seconds just inside them are already refused, and one second further in loads. nan
    // compares false with any bound, so it needs a case of its own.
    const Case cases[] = {{"8245064835", true},   {"8245064836", false},   {"8439667593.27", false},
                          {"1e300", false},       {"inf", false},          {"nan", false},
                          {"-10201679235", true}, {"-10201679236", false}, {"-1e300", false}};
    std::string lines;
    for (const Case& c : cases)
        lines += "file:///m/x.mkv\tx\t" + kMd5A + "\t1\t" + c.date + "\t1\n";
    writeFile(path("records.txt"), lines);
    python("write " + path("records.txt").string() + " " + path("theirs.plist").string());
    decoded = decodeFile(path("theirs.plist"));
    std::vector<std::size_t> skipped;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The expected list comes from the table: positions 0 and 6 load and the other seven are
        // skipped.
        if (!cases[i].loads) skipped.push_back(i);
    }
    EXPECT_EQ(decoded.skippedPositions, skipped);
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_EQ(decoded.records[0].addedDate(), dateAt(8245064835));
    EXPECT_EQ(decoded.records[1].addedDate(), dateAt(-10201679235));
}

TEST_F(HistoryArchiveTest, WrongFormatsAndRootsThrow) {
    // An archive stored as an XML property list is not read.
    writeFile(path("xml.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    EXPECT_THROW(decodeFile(path("xml.plist")), KeyedArchiveError);
    EXPECT_THROW(HistoryArchive::decode("not a plist", {}), KeyedArchiveError);

    KeyedArchiver archiver;
    // This is a valid archive whose root is a string, so it gets past the unarchiver and fails in
    // the check of the root. That is why the error type differs from the two above.
    std::string stringRoot = archiver.finish(archiver.encodeString("just text"));
    EXPECT_THROW(HistoryArchive::decode(stringRoot, {}), HistoryArchiveError);
}

TEST_F(HistoryArchiveTest, OnlyWellFormedIdentitiesNameResumeFiles) {
    std::vector<std::string> asked;
    auto lookup = [&](const std::string& md5) -> std::optional<VideoTime> {
        // Records what the decoder asks for, in order.
        asked.push_back(md5);
        return std::nullopt;
    };
    auto records = sampleRecords();
    // An identity picks the resume file, so a path in its place must not reach the lookup. The
    // second bad value has the right length but capital letters.
    records.push_back(
        PlaybackHistory("file:///x", "x", "../../etc/passwd", true, dateAt(0), VideoTime(1), {}));
    records.push_back(
        PlaybackHistory("file:///y", "y", std::string(32, 'A'), true, dateAt(0), VideoTime(1), {}));
    auto decoded = HistoryArchive::decode(HistoryArchive::encode(records), lookup);
    // A malformed identity costs the resume position, not the record: all four decode, and two
    // lookups are made.
    EXPECT_EQ(decoded.records.size(), 4u);
    EXPECT_EQ(asked, (std::vector<std::string>{kMd5A, kMd5B}));
}

// The identity is made from the decoded path: scheme, host and query play no part, and %20 counts
// as a space.
TEST(PlaybackHistoryTest, NewRecordsTakeNameAndIdentityFromTheURL) {
    auto before = std::chrono::system_clock::now();
    PlaybackHistory record("file:///some/folder/a%20b.mkv", 42);
    EXPECT_EQ(record.name(), "a b.mkv");
    EXPECT_EQ(record.resumeStateMd5(), Utility::mirlResumeMd5("/some/folder/a b.mkv"));
    EXPECT_TRUE(record.played());
    EXPECT_GE(record.addedDate(), before);
    EXPECT_EQ(record.duration(), VideoTime(42));
    EXPECT_FALSE(record.resumeProgress().has_value());
    // A bare path is turned into a file URL and escaped on the way.
    EXPECT_EQ(PlaybackHistory("/some/folder/a b.mkv", 1).url(), "file:///some/folder/a%20b.mkv");
    EXPECT_EQ(PlaybackHistory("https://h/v.mp4", 1, "Given").name(), "Given");
    // Equal paths on different hosts are one media.
    EXPECT_EQ(PlaybackHistory::identity("https://one.example/v/x.mp4?a"),
              PlaybackHistory::identity("http://two.example/v/x.mp4"));
}

}  // namespace
}  // namespace mirl
