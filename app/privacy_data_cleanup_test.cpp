// The privacy cleaner over the real stores, once end to end: the history
// file, the resume positions and the thumbnail cache on disk are all gone
// after one request for everything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/thumbnail_cache.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/privacy_data_cleaner.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Categories = PrivacyDataCleaner::Categories;

// The application's folders resolve once per process: they are moved into a
// scratch folder of this process before anything resolves them.
const fs::path scratch =
    fs::temp_directory_path() / ("mirl-privacy-cleanup-" + std::to_string(::getpid()));
const bool foldersMoved = ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1) == 0 &&
                          ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1) == 0;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool holdsFiles(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) return true;
    }
    return false;
}

TEST(PrivacyDataCleanupTest, OneRequestErasesHistoryResumePositionsAndThumbnailsOnDisk) {
    ASSERT_TRUE(foldersMoved);
    auto store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
    platform::defaults::UserDefaults::replaceStandardForTesting(store);
    Preference::registerDefaults();
    Preference::set(false, Preference::Key::incognitoMode);

    HistoryController& history = HistoryController::shared();
    history.add("file:///videos/a.mp4", 30);
    history.add("file:///videos/b.mp4", 60);
    ASSERT_TRUE(eventually([&] {
        return history.tasksOutstanding() == 0 && fs::exists(Utility::playbackHistoryURL());
    }));
    ASSERT_EQ(history.history().size(), 2u);

    ASSERT_TRUE(
        Utility::writeWatchLaterConfig("start=12.5\n", Utility::mirlResumeMd5("/videos/a.mp4")));
    ASSERT_TRUE(holdsFiles(Utility::watchLaterURL()));

    const fs::path video = scratch / "a.mp4";
    std::ofstream(video) << "video";
    ThumbnailCache::write(
        {Thumbnail{0.5, platform::media::Image(4, 2, std::vector<std::uint8_t>(32, 200))}}, "abc",
        video);
    ASSERT_TRUE(ThumbnailCache::fileIsCached("abc", video));

    // As the application wires it: the thumbnail cache belongs to the engine.
    PrivacyDataCleaner& cleaner = PrivacyDataCleaner::shared();
    cleaner.setClearThumbnails([](std::function<void()> done) {
        ThumbnailCache::clearThumbnailCache();
        done();
    });
    cleaner.scheduleClear({Categories::all}).wait();

    EXPECT_FALSE(fs::exists(Utility::playbackHistoryURL()));
    EXPECT_TRUE(history.history().empty());
    EXPECT_FALSE(holdsFiles(Utility::watchLaterURL()));
    EXPECT_FALSE(ThumbnailCache::fileIsCached("abc", video));
    EXPECT_FALSE(holdsFiles(Utility::thumbnailCacheURL()));

    ASSERT_TRUE(eventually([&] { return history.tasksOutstanding() == 0; }));
    platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace mirl
