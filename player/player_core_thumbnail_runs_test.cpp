/*
 * Takes a player through opening, starting and loading files, and checks which thumbnail run may
 * publish its strip. The thumbnail source keeps the callbacks of generations and cache reads, and
 * the tests call them by hand, so an old run can report after a newer one has begun. The outcome
 * is read from the player's info, the recorded cache writes and a counter of ready events, mostly
 * after nextTurn has run the queued work.
 */
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

#include "foundation/utility_resume_positions.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

// The raw pointers refer to objects owned elsewhere and are fetched again in SetUp for each test.
// The lookups at index 0 come after firstPlayer, which provides the player they belong to.
class ThumbnailRunsTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        player = &PlayerCore::firstPlayer();
        source = shell->thumbnailSources[0];
        window = shell->windows[0];
        ready = std::make_shared<Counter>();
        player->events().addListener(EventController::Name::thumbnailsReady(), "test", ready);
    }

    // Opens a file and takes it through start and load as the controller
    // reports them.
    void play(const std::string& path) {
        player->openURLs({file(path)}, false);
        nextTurn();
        // The audio selection is in place before the start and load reports, so the player finds
        // it when it handles them.
        shell->playbacks[0]->ints["aid"] = 1;
        player->fileStarted(path);
        player->fileLoaded();
        nextTurn();
    }
    // The length serves as a mark: a test that feeds 5 entries from the old run and 2 from the new
    // one can tell which was published. strip(3) has the times 0, 10 and 20.
    static PlayerThumbnails::Strip strip(int count) {
        PlayerThumbnails::Strip result(count);
        for (int i = 0; i < count; ++i) result[i].realTime = i * 10;
        return result;
    }

    struct Counter : EventCallable {
        int count = 0;
        void call(const std::vector<std::any>&) override { ++count; }
    };
    PlayerCore* player = nullptr;
    ManualThumbnails* source = nullptr;
    RecordingWindow* window = nullptr;
    std::shared_ptr<Counter> ready;
};

TEST_F(ThumbnailRunsTest, TheNextFileStartedDuringGenerationDropsTheFirstResult) {
    play("/v/a.mp4");
    // The window asks for the first file's strip once it shows the video.
    window->videoLoaded = true;
    player->generateThumbnails();
    ASSERT_EQ(source->generations.size(), 1u);
    source->generations[0].onProgress(0.4);
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0.4);

    // The second file asks for its own strip when it has loaded.
    play("/v/b.mp4");
    // No explicit call was made for this second generation. It comes from loading the file with
    // videoLoaded set, whereas the first load happened before the flag was set and started none.
    ASSERT_EQ(source->generations.size(), 2u);
    EXPECT_TRUE(source->generations[0].stop.stop_requested());
    EXPECT_EQ(source->generations[1].url, "/v/b.mp4");
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0);

    // Stopping is a request, so the first run can still deliver. Neither its 0.95 nor its five
    // entries may show up under the second file.
    source->generations[0].onProgress(0.95);
    source->generations[0].completion(strip(5));
    nextTurn();
    EXPECT_FALSE(player->info().thumbnailsReady.get());
    EXPECT_TRUE(player->info().thumbnails.get().empty());
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0);
    EXPECT_TRUE(source->writes.empty());
    EXPECT_EQ(ready->count, 0);

    source->generations[1].completion(strip(2));
    nextTurn();
    EXPECT_TRUE(player->info().thumbnailsReady.get());
    EXPECT_EQ(player->info().thumbnails.get().size(), 2u);
    EXPECT_EQ(source->writes,
              (std::vector<std::string>{Utility::mirlResumeMd5("/v/b.mp4") + " /v/b.mp4 2"}));
    EXPECT_EQ(ready->count, 1);
}

TEST_F(ThumbnailRunsTest, ACacheHitReportsNoProgressOnTheWay) {
    play("/v/a.mp4");
    // The lookup name is derived from the path, and it must be present before generateThumbnails
    // looks for it.
    source->cachedNames.insert(Utility::mirlResumeMd5("/v/a.mp4"));
    player->generateThumbnails();
    nextTurn();
    // Nothing is generated, so nothing reports partial progress.
    EXPECT_TRUE(source->generations.empty());
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0);
    ASSERT_EQ(source->reads.size(), 1u);
    source->reads[0](strip(3));
    nextTurn();
    // Progress goes from 0 straight to 1 when the read delivers. A strip from the cache neither
    // raises the ready event nor is written back.
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 1);
    EXPECT_TRUE(player->info().thumbnailsReady.get());
    EXPECT_EQ(ready->count, 0);
    EXPECT_TRUE(source->writes.empty());
}

TEST_F(ThumbnailRunsTest, ACacheReadThatArrivesLateIsDropped) {
    struct Case {
        std::string name;
        // Runs between the start of the cache read and its arrival.
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"a new run", [this] { player->generateThumbnails(); }},
        {"another path", [this] { player->info().setCurrentURL(file("/v/moved.mp4")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds share one source, so the lists are emptied to make index 0 the read of this
        // round.
        source->reads.clear();
        source->generations.clear();
        play("/v/a.mp4");
        source->cachedNames = {Utility::mirlResumeMd5("/v/a.mp4")};
        player->generateThumbnails();
        ASSERT_EQ(source->reads.size(), 1u);
        // Kept as a copy, because the list may change before the callback is used.
        const auto firstRead = source->reads[0];
        // With the cache emptied, the new run of the first case does not find the same strip
        // again.
        source->cachedNames.clear();
        c.meanwhile();
        firstRead(strip(3));
        nextTurn();
        EXPECT_FALSE(player->info().thumbnailsReady.get());
        EXPECT_TRUE(player->info().thumbnails.get().empty());
    }
}

// The counter runs past its highest value into its lowest: the run started
// on either side of that step still tells its reports from the other's.
TEST_F(ThumbnailRunsTest, RunsStayApartWhereTheGenerationCounterWraps) {
    play("/v/a.mp4");
    window->videoLoaded = true;
    // From max - 1 the first run gets the highest value and the second wraps to the lowest. The
    // newer run then has the smaller number, so telling runs apart must rest on equality and not
    // on order.
    player->thumbnailGeneration.withLock([](auto& generation) {
        // The reference has to be stripped, since numeric_limits has no useful values for a
        // reference type.
        generation = std::numeric_limits<std::remove_reference_t<decltype(generation)>>::max() - 1;
    });
    player->generateThumbnails();
    player->generateThumbnails();
    ASSERT_EQ(source->generations.size(), 2u);

    source->generations[0].onProgress(0.9);
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0);
    // The lower 0.3 is accepted because the 0.9 of the old run never counted.
    source->generations[1].onProgress(0.3);
    EXPECT_EQ(player->info().thumbnailsProgress.get(), 0.3);
    source->generations[1].completion(strip(2));
    nextTurn();
    EXPECT_TRUE(player->info().thumbnailsReady.get());
    EXPECT_EQ(player->info().thumbnails.get().size(), 2u);
    EXPECT_EQ(ready->count, 1);
}

}  // namespace
}  // namespace mirl::testing
