// The cache on the application's own settings, folder and cache manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/thumbnail_cache.h"
#include "foundation/utility_directories.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

// The application's folders are resolved once per process, so the cache
// folder is moved into the build tree before any test runs; one folder per
// process, since ctest runs the cases side by side.
const fs::path movedCacheFolder = fs::path(MIRL_BINARY_DIR) / "test-scratch" /
                                  ("thumbnail-cache-app-" + std::to_string(::getpid()));
// Objects in one file are initialized in the order of their definitions, so the path above is
// ready when setenv copies it into the environment. The outcome is kept for a test to assert, as
// no test is running yet that could report it.
const bool cacheFolderMoved = ::setenv("XDG_CACHE_HOME", movedCacheFolder.c_str(), 1) == 0;

// Gives each test its own settings, an emptied thumbnail folder and a small video file to make the
// cache entry for.
class ThumbnailCacheAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store is swapped before defaults are registered and before the cache is used, so
        // settings changed by one test do not reach the next.
        store_ = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store_);
        Preference::registerDefaults();
        folder_ = Utility::thumbnailCacheURL();
        // Clearing also recreates the folder. The video goes into its parent directory, which an
        // ofstream would not create by itself.
        ThumbnailCache::clearThumbnailCache();
        video_ = folder_.parent_path() / "video.bin";
        std::ofstream(video_) << "video";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(movedCacheFolder, ignored);
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }
    static std::vector<Thumbnail> strip() {
        // 4 x 2 pixels at 4 bytes each make the 32 bytes.
        return {Thumbnail{0.5, platform::media::Image(4, 2, std::vector<std::uint8_t>(32, 200))}};
    }

    std::shared_ptr<platform::defaults::UserDefaults> store_;
    fs::path folder_, video_;
};

TEST_F(ThumbnailCacheAppTest, UsesTheThumbnailFolderUnderTheCacheFolder) {
    ASSERT_TRUE(cacheFolderMoved);
    EXPECT_EQ(folder_, movedCacheFolder / "com.quorvant.mirl" / "thumb_cache");
}

TEST_F(ThumbnailCacheAppTest, PrivacyModeIsOnByDefault) {
    ThumbnailCache::write(strip(), "abc", video_);
    EXPECT_FALSE(fs::exists(folder_ / "abc"));

    // The same call now writes the file, so the refusal above came from the default setting alone.
    Preference::set(false, Preference::Key::incognitoMode);
    ThumbnailCache::write(strip(), "abc", video_);
    EXPECT_TRUE(ThumbnailCache::fileIsCached("abc", video_));
    EXPECT_TRUE(ThumbnailCache::read("abc"));
}

TEST_F(ThumbnailCacheAppTest, ASizeLimitOfZeroWritesNothing) {
    // With privacy mode left on, the write would be refused before the limit mattered.
    Preference::set(false, Preference::Key::incognitoMode);
    Preference::set(std::int64_t{0}, Preference::Key::maxThumbnailPreviewCacheSize);
    ThumbnailCache::write(strip(), "abc", video_);
    EXPECT_FALSE(fs::exists(folder_ / "abc"));
}

TEST_F(ThumbnailCacheAppTest, AFolderOverTheLimitIsTrimmedInTheBackground) {
    Preference::set(false, Preference::Key::incognitoMode);
    Preference::set(std::int64_t{1}, Preference::Key::maxThumbnailPreviewCacheSize);
    // 1,600,000 bytes exceed the limit of 1 MiB, which is 1,048,576 bytes.
    std::ofstream(folder_ / "old") << std::string(1'600'000, 'x');
    ThumbnailCache::remove("nothing-there");  // the manager lists the folder anew
    ThumbnailCache::write(strip(), "abc", video_);
    EXPECT_TRUE(fs::exists(folder_ / "abc"));
    // Trimming runs on its own after write returns, so the test polls for up to ten seconds and
    // stops as soon as the file is gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(folder_ / "old") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::exists(folder_ / "old"));
}

}  // namespace
}  // namespace mirl
