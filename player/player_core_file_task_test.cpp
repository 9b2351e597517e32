#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dispatch/run_loop.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using platform::dispatch::RunLoop;
using namespace std::chrono_literals;

// A player over a real folder of videos and subtitles: the folder matcher
// runs on a worker while the test turns the main queue for its hops.
class FileTaskTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        folder = caseFolder("mirl-core-files-");
    }
    void TearDown() override {
        // Whatever still runs on a worker ends before the folder goes.
        if (player) RunLoop::runUntil([&] { return !player->backgroundTaskInUse(); }, 30s);
        RunLoop::runUntilIdle();
        std::filesystem::remove_all(folder);
        FirstPlayerTest::TearDown();
    }

    std::string touch(const std::string& name) {
        const auto file = folder / name;
        std::ofstream(file) << "1\n00:00:01,000 --> 00:00:02,000\nx\n";
        return file.string();
    }

    // Opens a file and lets the engine report its start.
    void start(const std::string& path, bool autoLoad = true) {
        player->openURLs({file(path)}, autoLoad);
        nextTurn();
        player->info().setState(PlayerState::starting);
        player->fileStarted(path);
    }

    // A video (it has a video track) opened without folder matching, loaded
    // and playing.
    void loadVideoWithoutFolderMatching(const std::string& path) {
        start(path, false);
        finishBackgroundWork();
        playback->ints["vid"] = 1;
        player->fileLoaded();
        RunLoop::runUntilIdle();
    }

    void finishBackgroundWork() {
        ASSERT_TRUE(RunLoop::runUntil([&] { return !player->backgroundTaskInUse(); }, 30s));
    }

    // What the player asked of the controller about subtitles.
    Lines subtitleCommands() const {
        Lines found;
        for (const auto& line : shell->linesOf(0)) {
            if (line.starts_with("command sub-") || line.starts_with("setInt sid")) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Background tasks may still be logging.
    Lines linesContaining(const std::string& text) const {
        std::lock_guard lock(linesGuard);
        Lines found;
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    std::filesystem::path folder;
};

TEST_F(FileTaskTest, AFolderOfVideosAndSubtitlesLoadsTheMatchedOnesInPriorityOrder) {
    Preference::set(platform::defaults::Value(std::string("eng")),
                    Preference::Key::subAutoLoadPriorityString);
    const std::string video = touch("Show 01.mkv");
    touch("Show 02.mkv");
    const std::string plain = touch("Show 01.srt");
    const std::string english = touch("Show 01.eng.srt");
    touch("Show 02.srt");
    // The engine's list once the files are in: ids count across every kind
    // of track, so the first subtitle is not id 1.
    playback->nodes["track-list"] = std::vector<TrackEntry>{
        trackEntry(1, "video"), trackEntry(2, "audio"), trackEntry(3, "sub"), trackEntry(4, "sub")};
    start(video);
    EXPECT_TRUE(player->backgroundTaskInUse());
    finishBackgroundWork();

    EXPECT_EQ(subtitleCommands(),
              (Lines{"command sub-add " + english, "command sub-add " + plain, "setInt sid 3"}));
    EXPECT_EQ(linesContaining("subs for current file"),
              (Lines{"[d] Found 2 subs for current file"}));
    EXPECT_EQ(linesContaining("Background task"), (Lines{"[d] Background task has stopped"}));
    EXPECT_EQ(player->info().currentVideosInfo.size(), 2u);
    EXPECT_EQ(player->info().currentSubsInfo.size(), 3u);
    EXPECT_FALSE(player->info().isMatchingSubtitles);
    EXPECT_FALSE(player->backgroundFileTask.has_value());
}

TEST_F(FileTaskTest, ASecondFileStartedDuringMatchingDropsTheFirstResult) {
    const std::string first = touch("Show 01.mkv");
    const std::string second = touch("Show 02.mkv");
    touch("Show 01.srt");
    const std::string secondSub = touch("Show 02.srt");
    playback->nodes["track-list"] =
        std::vector<TrackEntry>{trackEntry(1, "video"), trackEntry(2, "sub")};
    start(first);
    // The engine moves on before the first matcher has had a main-thread turn.
    player->fileStarted(second);
    finishBackgroundWork();
    // The first worker may hand back its result after the second has
    // finished: wait for it rather than for an idle main queue.
    RunLoop::runUntil([&] { return !linesContaining("Ignoring stale").empty(); }, 30s);
    RunLoop::runUntilIdle();

    EXPECT_EQ(subtitleCommands(), (Lines{"command sub-add " + secondSub, "setInt sid 2"}));
    EXPECT_EQ(linesContaining("Ignoring stale"),
              (Lines{"[v] Ignoring stale background task completion for ticket 1"}));
    EXPECT_EQ(linesContaining("Background task has stopped").size(), 1u);
}

TEST_F(FileTaskTest, EncryptedFilesAndOpensWithoutAutoLoadingMatchNothing) {
    touch("Show 01.srt");
    for (const std::string& name : {std::string("Show 01.mirl"), std::string("Show 01.mkv")}) {
        SCOPED_TRACE(name);
        lines.clear();
        shell->transcript.clear();
        start(touch(name), name.ends_with(".mirl"));
        finishBackgroundWork();
        EXPECT_TRUE(linesContaining("Started auto load").empty());
        EXPECT_TRUE(subtitleCommands().empty());
        EXPECT_EQ(linesContaining("Background task has stopped").size(), 1u);
        player->fileEnded(true);
        player->idleActiveChanged();
    }
}

TEST_F(FileTaskTest, AStopDuringMatchingIsCarriedOutWhenTheTaskEnds) {
    const std::string video = touch("Show 01.mkv");
    touch("Show 01.srt");
    start(video);
    player->stop();
    EXPECT_EQ(player->info().state(), PlayerState::stopping);
    finishBackgroundWork();
    RunLoop::runUntilIdle();
    EXPECT_TRUE(subtitleCommands().empty());
    const auto sent = shell->linesOf(0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "command stop"), 1);
    EXPECT_FALSE(linesContaining("Background task stopping due to ticket expiration").empty());
}

TEST_F(FileTaskTest, ALoadedVideoGetsAMatchingSubtitleAfterAMoment) {
    const std::string video = touch("Film.mkv");
    const std::string subtitle = touch("Film.srt");
    loadVideoWithoutFolderMatching(video);
    EXPECT_TRUE(subtitleCommands().empty());
    clock->advance(800ms);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !subtitleCommands().empty(); }, 30s));
    EXPECT_EQ(subtitleCommands(), (Lines{"command sub-add " + subtitle}));
}

TEST_F(FileTaskTest, TheNextFileStartCancelsAPendingAutomaticSubtitle) {
    const std::string video = touch("Film.mkv");
    const std::string subtitle = touch("Film.srt");
    loadVideoWithoutFolderMatching(video);
    EXPECT_TRUE(player->subtitleAutoLoadPending());
    // The same file starts over (a loop, say) before the delay is up.
    player->fileStarted(video);
    EXPECT_FALSE(player->subtitleAutoLoadPending());
    finishBackgroundWork();
    clock->advance(800ms);
    RunLoop::runUntilIdle();
    EXPECT_TRUE(subtitleCommands().empty());

    // The restarted file's own load schedules again, and only that attaches.
    player->fileLoaded();
    clock->advance(800ms);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !subtitleCommands().empty(); }, 30s));
    RunLoop::runUntilIdle();
    EXPECT_EQ(subtitleCommands(), (Lines{"command sub-add " + subtitle}));
}

TEST_F(FileTaskTest, StartingAPathWithASchemeMakesAnEncodedNetworkURL) {
    player->openURLs({MediaURL{"https://host/a%20b.mp4"}}, false);
    nextTurn();
    player->info().setState(PlayerState::starting);
    player->fileStarted("https://host/my clip[1].mp4");
    EXPECT_EQ(player->info().currentURL()->absoluteString(), "https://host/my%20clip[1].mp4");
    EXPECT_TRUE(player->info().isNetworkResource);
}

}  // namespace
}  // namespace mirl::testing
