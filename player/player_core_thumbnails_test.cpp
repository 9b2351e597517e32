/*
 * Follows generateThumbnails from the request to the published strip, covering a replaced run, a
 * cache hit, an invalid cache, media that gets no strip and a changed path. Files are opened
 * without the start and load reports, so the tests begin the runs themselves. They then call the
 * stored callbacks of the thumbnail source and check the player's info directly afterwards,
 * without another queue turn.
 */
#include <gtest/gtest.h>

#include "foundation/utility_resume_positions.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class ThumbnailsTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        player = &PlayerCore::firstPlayer();
        source = shell->thumbnailSources[0];
        readyEvents = std::make_shared<Counter>();
        player->events().addListener(EventController::Name::thumbnailsReady(), "test", readyEvents);
    }
    // The turn after openURLs lets queued opening work finish before a test asks for thumbnails.
    void openFile(const std::string& path) {
        player->openURLs({file(path)}, false);
        nextTurn();
    }
    static PlayerThumbnails::Strip strip(int count) {
        PlayerThumbnails::Strip result(count);
        for (int i = 0; i < count; ++i) result[i].realTime = i * 10;
        return result;
    }

    PlayerCore* player = nullptr;
    ManualThumbnails* source = nullptr;
    struct Counter : EventCallable {
        int count = 0;
        void call(const std::vector<std::any>&) override { ++count; }
    };
    std::shared_ptr<Counter> readyEvents;
};

TEST_F(ThumbnailsTest, ASecondFileDuringGenerationDropsTheFirstResult) {
    openFile("/v/a.mp4");
    player->generateThumbnails();
    openFile("/v/b.mp4");
    player->generateThumbnails();
    ASSERT_EQ(source->generations.size(), 2u);
    // The older run is told to stop, but its callbacks remain callable, which the next steps use.
    EXPECT_TRUE(source->generations[0].stop.stop_requested());
    EXPECT_EQ(source->generations[1].url, "/v/b.mp4");
    EXPECT_EQ(source->generations[1].width, 240);

    // If this 0.9 were kept, the 0.5 of the second run would look like a step back and be held
    // off.
    source->generations[0].onProgress(0.9);
    source->generations[0].completion(strip(3));
    EXPECT_FALSE(player->info().thumbnailsReady.get());
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0);

    source->generations[1].onProgress(0.5);
    source->generations[1].onProgress(0.3);  // late report: progress stays
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0.5);
    source->generations[1].completion(strip(2));
    EXPECT_TRUE(player->info().thumbnailsReady.get());
    EXPECT_EQ(player->info().thumbnails.get().size(), 2u);
    // One write in total: the dropped strip of three entries must not reach the cache under either
    // name.
    EXPECT_EQ(source->writes,
              (std::vector<std::string>{Utility::mirlResumeMd5("/v/b.mp4") + " /v/b.mp4 2"}));
    EXPECT_EQ(readyEvents->count, 1);
}

TEST_F(ThumbnailsTest, ACacheHitPublishesWithoutProgressOrEvent) {
    openFile("/v/a.mp4");
    source->cachedNames.insert(Utility::mirlResumeMd5("/v/a.mp4"));
    player->generateThumbnails();
    EXPECT_TRUE(source->generations.empty());
    ASSERT_EQ(source->reads.size(), 1u);
    // Until this call the read is pending. Its result is published directly, with progress set to
    // 1 in the same step.
    source->reads[0](strip(4));
    EXPECT_TRUE(player->info().thumbnailsReady.get());
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 1);
    EXPECT_EQ(readyEvents->count, 0);
    EXPECT_TRUE(source->writes.empty());
    EXPECT_TRUE(logged("[d] Found thumbnail cache"));
}

TEST_F(ThumbnailsTest, AnInvalidCacheIsRegenerated) {
    openFile("/v/a.mp4");
    source->cachedNames.insert(Utility::mirlResumeMd5("/v/a.mp4"));
    player->generateThumbnails();
    // An empty optional reports an unusable cache. The same run then falls back to generating,
    // without another request from the test.
    source->reads[0](std::nullopt);
    EXPECT_TRUE(logged("[w] Thumbnail cache was invalid; regenerating"));
    ASSERT_EQ(source->generations.size(), 1u);
    source->generations[0].completion(strip(1));
    // The regenerated strip is written to the cache, unlike one that was read from it.
    EXPECT_EQ(source->writes.size(), 1u);
}

TEST_F(ThumbnailsTest, MediaWithoutAStripSaysWhy) {
    struct Case {
        std::string url;
        std::optional<bool> localVolume;
        std::string line;
    };
    // Each row is meant to meet one reason to stop: the https row has a local volume, so the
    // volume cannot be the cause, and the upper-case row shows that the extension is matched
    // without regard to case. The mounted file has to stay last, because the check after the loop
    // goes on using it.
    for (const auto& c :
         {Case{"https://host/v.mp4", true, "[w] ...stopped because cannot get file path"},
          Case{"file:///v/locked.mirl", true,
               "[v] ...stopped because encrypted media thumbnails are disabled"},
          Case{"file:///v/LOCKED.MIRL", true,
               "[v] ...stopped because encrypted media thumbnails are disabled"},
          Case{"file:///mnt/share/v.mp4", false,
               "[w] ...stopped because file is on a mounted remote drive"}}) {
        source->localVolume = c.localVolume;
        // Set as an opened file would be: an encrypted one opens only after
        // its password, which this test has no use for.
        player->info().setCurrentURL(MediaURL{c.url});
        // True for the https row and false for the file rows.
        player->info().isNetworkResource = !c.url.starts_with("file:");
        lines.clear();
        player->generateThumbnails();
        EXPECT_TRUE(logged(c.line)) << c.url;
        EXPECT_TRUE(source->generations.empty());
    }
    // The mounted file is still current and localVolume is still false, so the preference alone
    // makes the difference.
    setPreference(Preference::Key::enableThumbnailForRemoteFiles, true);
    player->generateThumbnails();
    EXPECT_EQ(source->generations.size(), 1u);
}

TEST_F(ThumbnailsTest, AResultForAnotherPathIsDropped) {
    openFile("/v/a.mp4");
    player->generateThumbnails();
    // The file moves without a new run.
    player->info().setCurrentURL(file("/v/renamed.mp4"));
    // No newer run exists, so the run itself is still current. The result is dropped because its
    // path, /v/a.mp4, no longer matches the current one.
    source->generations[0].completion(strip(2));
    EXPECT_FALSE(player->info().thumbnailsReady.get());
    EXPECT_TRUE(source->writes.empty());
}

}  // namespace
}  // namespace mirl::testing
