/*
 * Exercises the resume store on real files in a scratch folder. The suite points the data and
 * cache homes there, then each case gets fresh defaults, a fixed clock and a small parser, and its
 * files are removed at the end. Cases that expect a write must first turn privacy mode off. The
 * last case tests folder creation on its own, without the fixture.
 */
#include "foundation/utility_resume_positions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "foundation/utility_directories.h"
#include "platform/defaults/user_defaults.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::defaults::UserDefaults;

// A fixed "now" near the real time, so files written by the store itself
// are young.
const double kNow = static_cast<double>(::time(nullptr));

// The folders are resolved once per process: every case shares one scratch
// folder, made before the first case resolves them, and leaves the resume
// folder empty for the next.
class ResumePositionsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // When the suite is set up again in the same process, the first scratch folder must be
        // kept, as the resolved folders still point into it.
        if (!scratch_.empty()) return;
        std::string pattern = (fs::temp_directory_path() / "mirl-resume-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so afterwards the string holds the real
        // folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
        // Cleaning up at process exit rather than at the end of the suite keeps the folder usable
        // for a repeated run.
        std::atexit([] { fs::remove_all(scratch_); });
    }
    void SetUp() override {
        // With no value stored, the store reads privacy mode as on.
        defaults_ = std::make_shared<UserDefaults>(std::nullopt);
        UserDefaults::replaceStandardForTesting(defaults_);
        Utility::setWatchLaterClockForTesting([] { return kNow; });
        Utility::setResumeStartParser([](std::string_view text) -> std::optional<double> {
            // "start=" is six characters long. For "start=12.5\n" the rest is "12.5\n", and stod
            // stops at the line break; "position=3\n" gives none and so takes the malformed path.
            if (!text.starts_with("start=")) return std::nullopt;
            return std::stod(std::string(text.substr(6)));
        });
    }
    void TearDown() override {
        std::error_code ignored;
        // Removes the entries but not the folder itself, which the next case needs.
        for (const auto& entry : fs::directory_iterator(Utility::watchLaterURL(), ignored)) {
            fs::remove_all(entry.path(), ignored);
        }
    }

    void privacyMode(bool on) { defaults_->set("incognitoMode", on); }

    fs::path makeFile(const std::string& name, double modified) {
        fs::path path = Utility::watchLaterURL() / name;
        // The temporary stream closes at the end of this statement. Were it still open, its later
        // flush would overwrite the time set below.
        std::ofstream(path) << "start=1\n";
        // The first entry is the access time, the second the modification time that pruning reads.
        // Fractions of a second are dropped.
        struct timespec times[2] = {{static_cast<time_t>(modified), 0},
                                    {static_cast<time_t>(modified), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }

    // Counts regular files, following links, so folders and dangling links are left out.
    size_t fileCount() {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(Utility::watchLaterURL())) {
            if (entry.is_regular_file()) ++count;
        }
        return count;
    }

    static inline fs::path scratch_;
    std::shared_ptr<UserDefaults> defaults_;
};

TEST_F(ResumePositionsTest, FoldersLiveUnderTheDataAndCacheHomes) {
    EXPECT_EQ(Utility::appSupportDirUrl(), scratch_ / "data" / "com.quorvant.mirl");
    EXPECT_EQ(Utility::watchLaterURL(), Utility::appSupportDirUrl() / "watch_later");
    EXPECT_TRUE(fs::is_directory(Utility::watchLaterURL()));
    EXPECT_TRUE(fs::is_directory(Utility::userInputConfDirURL()));
    EXPECT_EQ(Utility::playbackHistoryURL().filename(), "history.plist");
    EXPECT_FALSE(fs::exists(Utility::playbackHistoryURL()));
    EXPECT_EQ(Utility::thumbnailCacheURL(),
              scratch_ / "cache" / "com.quorvant.mirl" / "thumb_cache");
    EXPECT_TRUE(fs::is_directory(Utility::thumbnailCacheURL()));
}

TEST_F(ResumePositionsTest, NamesAreTheMd5OfThePath) {
    std::string name = Utility::mirlResumeMd5("/Movies/Holiday.mkv");
    EXPECT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The path is hashed as it stands, so a difference in case gives another name.
    EXPECT_NE(name, Utility::mirlResumeMd5("/movies/holiday.mkv"));
    EXPECT_EQ(Utility::mirlResumeMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(ResumePositionsTest, PrivacyModeWritesAndPrunesNothing) {
    // At 8000000 seconds the file is past the limit of 7776000, so it would vanish if pruning ran.
    // Privacy mode is on because the case sets nothing.
    makeFile("old", kNow - 8000000);
    EXPECT_FALSE(Utility::writeWatchLaterConfig("start=5\n", "new"));
    EXPECT_FALSE(fs::exists(Utility::watchLaterURL() / "new"));
    EXPECT_TRUE(fs::exists(Utility::watchLaterURL() / "old"));
}

TEST_F(ResumePositionsTest, WritesAndReadsPositions) {
    privacyMode(false);
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=12.5\n", "a"));
    EXPECT_EQ(Utility::playbackProgressFromWatchLater("a"), VideoTime(12.5));
    // A position of 0 can be written, but reads back as none.
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=0\n", "zero"));
    EXPECT_EQ(Utility::playbackProgressFromWatchLater("zero"), std::nullopt);
    ASSERT_TRUE(Utility::writeWatchLaterConfig("position=3\n", "malformed"));
    EXPECT_EQ(Utility::playbackProgressFromWatchLater("malformed"), std::nullopt);
    EXPECT_EQ(Utility::playbackProgressFromWatchLater("missing"), std::nullopt);
    // No temporary files are left behind by the atomic writes.
    EXPECT_EQ(fileCount(), 3u);
}

TEST_F(ResumePositionsTest, PruningRemovesFilesOlderThanNinetyDays) {
    privacyMode(false);
    // These two files sit on either side of the strict age comparison, one second apart. The clock
    // is a whole number of seconds, so makeFile cuts nothing off.
    makeFile("exactly", kNow - 7776000);
    makeFile("older", kNow - 7776001);
    // Pruning passes over folders whatever their age.
    fs::create_directory(Utility::watchLaterURL() / "folder");
    // Pruning has no call of its own here; it is this write that sets it off.
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=1\n", "new"));
    EXPECT_TRUE(fs::exists(Utility::watchLaterURL() / "exactly"));
    EXPECT_FALSE(fs::exists(Utility::watchLaterURL() / "older"));
    EXPECT_TRUE(fs::is_directory(Utility::watchLaterURL() / "folder"));
}

TEST_F(ResumePositionsTest, PruningKeepsTheNewestFiveHundred) {
    privacyMode(false);
    // The files are one second apart and at most 1000 seconds old, so the age limit spares them
    // and just the count decides.
    for (int i = 0; i < 600; ++i) makeFile("f" + std::to_string(i), kNow - 1000 + i);
    // A file whose date cannot be read is the first to go by count.
    fs::create_symlink(scratch_ / "nowhere", Utility::watchLaterURL() / "dangling");
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=1\n", "new"));
    // Pruning sees 600 files and the link, 601 entries, and removes the oldest 101: the link with
    // time 0, then f0 to f99. The 500 left and the new file make 501.
    EXPECT_EQ(fileCount(), 501u);
    EXPECT_FALSE(fs::exists(Utility::watchLaterURL() / "f99"));
    EXPECT_TRUE(fs::exists(Utility::watchLaterURL() / "f100"));
    EXPECT_FALSE(fs::is_symlink(Utility::watchLaterURL() / "dangling"));
}

TEST_F(ResumePositionsTest, DeleteAndClear) {
    privacyMode(false);
    // Deleting a name that doesn't exist is no error.
    EXPECT_NO_THROW(Utility::deleteWatchLaterConfig("nothing"));
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=1\n", "a"));
    Utility::deleteWatchLaterConfig("a");
    EXPECT_FALSE(fs::exists(Utility::watchLaterURL() / "a"));
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=1\n", "b"));
    Utility::clearWatchLaterConfigs();
    EXPECT_TRUE(fs::is_directory(Utility::watchLaterURL()));
    EXPECT_TRUE(fs::is_empty(Utility::watchLaterURL()));
}

TEST_F(ResumePositionsTest, AFailedWriteIsThrown) {
    privacyMode(false);
    // A folder with content already holds the name, so the file can't be put in its place.
    fs::create_directory(Utility::watchLaterURL() / "taken");
    fs::create_directory(Utility::watchLaterURL() / "taken" / "child");
    EXPECT_THROW(Utility::writeWatchLaterConfig("start=1\n", "taken"), std::system_error);
    // The lock was released: the next write goes through.
    EXPECT_TRUE(Utility::writeWatchLaterConfig("start=1\n", "fine"));
}

TEST(DirectoriesTest, FolderThatCannotBeCreatedIsReportedAndTheCallerGoesOn) {
    std::string pattern = (fs::temp_directory_path() / "mirl-dirs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path blocked = fs::path(pattern) / "file";
    std::ofstream(blocked) << "x";
    // The parent is a regular file, so no folder can be made beneath it.
    EXPECT_FALSE(Utility::createDirIfNotExist(blocked / "sub"));
    // Both levels are missing, so the parent has to be created too.
    EXPECT_TRUE(Utility::createDirIfNotExist(fs::path(pattern) / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(fs::path(pattern) / "a" / "b"));
    // Something already at the path is left alone.
    EXPECT_TRUE(Utility::createDirIfNotExist(blocked));
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace mirl
