/*
 * Runs the cache manager on a fresh temporary folder for each test. Loaders passed to the
 * constructor count the listings, set the access dates or report files that do not exist, so
 * caching and deletion order can be checked without relying on the file system's own access times.
 */
#include "foundation/cache_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

class CacheManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string must be writable and is read
        // back afterwards as the folder's path.
        std::string pattern = (fs::temp_directory_path() / "mirl-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(const std::string& name, size_t size) {
        fs::path path = folder_ / name;
        // The temporary stream closes at the end of the statement, so the full size is on disk
        // before a listing reads it.
        std::ofstream(path) << std::string(size, 'x');
        return path;
    }

    // A loader over the real folder that counts its calls and can give
    // dates of its own.
    CacheManager::ContentsLoader countingLoader(std::map<std::string, int> ages = {}) {
        // The ages are copied because the loader outlives this call; the counter is reached
        // through the fixture, which outlives the manager.
        return [this, ages](const fs::path& folder) {
            ++listings_;
            auto contents = CacheManager::defaultContents(folder);
            if (contents) {
                for (auto& entry : *contents) {
                    auto age = ages.find(entry.url.filename().string());
                    if (age != ages.end()) {
                        // A larger age means an earlier date: age 30 becomes second 970, age 10
                        // becomes second 990.
                        entry.accessDate =
                            Clock::time_point(std::chrono::seconds(1000 - age->second));
                    }
                }
            }
            return contents;
        };
    }

    fs::path folder_;
    int listings_ = 0;
};

TEST_F(CacheManagerTest, SizeIsListedOncePerGeneration) {
    file("a", 10);
    file(".hidden", 100);
    CacheManager manager(
        folder_, [] { return int64_t{0}; }, countingLoader());
    EXPECT_EQ(manager.getCacheSize(), 10);
    file("b", 5);
    // The new file stays unseen because the stored listing answers until the invalidation.
    EXPECT_EQ(manager.getCacheSize(), 10);
    EXPECT_EQ(listings_, 1);
    manager.invalidate();
    EXPECT_EQ(manager.getCacheSize(), 15);
    EXPECT_EQ(listings_, 2);
}

// By date the order is ten, twenty, thirty. After the first removal 10 bytes are below 25, after
// the second 30 are enough, so the third file stays.
TEST_F(CacheManagerTest, CleanUpRemovesTheLeastRecentlyAccessedUntilTheTargetIsFreed) {
    file("ten", 10);
    file("twenty", 20);
    file("thirty", 30);
    CacheManager manager(
        folder_, [] { return int64_t{25}; },
        countingLoader({{"ten", 30}, {"twenty", 20}, {"thirty", 10}}));
    manager.clearOldCache();
    EXPECT_FALSE(fs::exists(folder_ / "ten"));
    EXPECT_FALSE(fs::exists(folder_ / "twenty"));
    EXPECT_TRUE(fs::exists(folder_ / "thirty"));
    EXPECT_EQ(manager.getCacheSize(), 30);
}

TEST_F(CacheManagerTest, ATargetOfZeroRemovesNothingButDropsTheListing) {
    file("a", 10);
    CacheManager manager(
        folder_, [] { return int64_t{0}; }, countingLoader());
    EXPECT_EQ(manager.getCacheSize(), 10);
    manager.clearOldCache();
    EXPECT_TRUE(fs::exists(folder_ / "a"));
    EXPECT_EQ(manager.getCacheSize(), 10);
    // The second listing shows that the clean-up dropped the stored one although it deleted
    // nothing.
    EXPECT_EQ(listings_, 2);
}

// The missing file is older and claims 100 bytes. Were it counted, the target of 5 would be met
// and the second file would survive.
TEST_F(CacheManagerTest, FailedRemovalsAreSkippedAndNotCounted) {
    file("kept", 10);
    CacheManager manager(
        folder_, [] { return int64_t{5}; },
        [&](const fs::path&) -> std::optional<CacheManager::Contents> {
            return CacheManager::Contents{
                {folder_ / "gone", int64_t{100}, Clock::time_point(std::chrono::seconds(1))},
                {folder_ / "kept", int64_t{10}, Clock::time_point(std::chrono::seconds(2))}};
        });
    manager.clearOldCache();
    EXPECT_FALSE(fs::exists(folder_ / "kept"));
}

// The undated file is listed second but sorts first, and its single byte meets the target.
TEST_F(CacheManagerTest, UnreadableDatesComeFirst) {
    CacheManager manager(
        folder_, [] { return int64_t{1}; },
        [&](const fs::path&) -> std::optional<CacheManager::Contents> {
            return CacheManager::Contents{
                {file("dated", 1), int64_t{1}, Clock::time_point(std::chrono::seconds(1))},
                {file("undated", 1), int64_t{1}, std::nullopt}};
        });
    manager.clearOldCache();
    EXPECT_TRUE(fs::exists(folder_ / "dated"));
    EXPECT_FALSE(fs::exists(folder_ / "undated"));
}

TEST_F(CacheManagerTest, ACleanUpDuringAnotherDoesNothing) {
    file("a", 10);
    CacheManager* self = nullptr;
    int nestedListings = 0;
    CacheManager manager(
        folder_, [] { return int64_t{100}; },
        [&](const fs::path& folder) {
            // The outer clean-up is already marked as running here, so the nested call returns
            // without listing.
            if (nestedListings++ == 0) self->clearOldCache();
            return CacheManager::defaultContents(folder);
        });
    // Set after construction, which is early enough because the constructor does not call the
    // loader.
    self = &manager;
    manager.clearOldCache();
    EXPECT_EQ(nestedListings, 1);
    EXPECT_FALSE(fs::exists(folder_ / "a"));
}

TEST_F(CacheManagerTest, MissingFolderGivesZeroAndStoresNothing) {
    CacheManager manager(
        folder_ / "missing", [] { return int64_t{10}; }, countingLoader());
    EXPECT_EQ(manager.getCacheSize(), 0);
    EXPECT_EQ(manager.getCacheSize(), 0);
    // A failed listing is not kept, so each query tries the folder again.
    EXPECT_EQ(listings_, 2);
    manager.clearOldCache();
    EXPECT_EQ(listings_, 3);
}

}  // namespace
}  // namespace mirl
