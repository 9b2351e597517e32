#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/files/extended_attributes.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using LifecycleTest = PlayerCoreTest;

class OpenedFileTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        player->openURLs({file("/v/a.mp4")}, false);
        nextTurn();
        // The file has sound, so the window keeps its volume controls.
        playback->ints["aid"] = 1;
        shell->transcript.clear();
        lines.clear();
    }

    Lines linesContaining(const std::string& text) const {
        Lines found;
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
};

TEST_F(OpenedFileTest, AFileGoesFromStartThroughLoadToPlaying) {
    playback->ints = {{"width", 640}, {"height", 360}, {"aid", 1}};
    playback->doubles["duration"] = 12;
    playback->doubles["time-pos"] = 0.5;
    playback->doubles["time-remaining/full"] = 11.5;
    player->info().setState(PlayerState::starting);
    player->fileStarted("/v/a.mp4");
    player->firstPictureShown();
    player->fileLoaded();
    EXPECT_EQ(player->info().state(), PlayerState::loaded);
    EXPECT_EQ(player->info().videoWidth, 640);
    EXPECT_EQ(player->info().videoDuration->second, 12);
    EXPECT_EQ(player->info().videoRemaining->second, 11.5);
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::playing);
    EXPECT_EQ(shell->transcript,
              (Lines{"shell: now playing true", "player 0: window video size change",
                     "player 0: window pendingShow false", "player 0: window show",
                     "shell: history file:///v/a.mp4 12.000000", "shell: close open URL window",
                     "player 0: setFlag pause false", "shell: now playing false",
                     "shell: recent file:///v/a.mp4",
                     "player 0: window refresh controls core-file-loaded"}));
    nextTurn();  // the play button follows the decision one turn later
    EXPECT_EQ(shell->windows[0]->ui,
              (Lines{"forceDraw file loaded always", "updatePlayTime false true",
                     "refreshLiquidControls core-sync-time", "updatePlayButtonState playing"}));
    EXPECT_EQ(linesContaining("State changed"),
              (Lines{"[d] State changed from loading to starting",
                     "[d] State changed from starting to loaded",
                     "[d] State changed from loaded to playing"}));
    EXPECT_EQ(lines.front(), "[d] State changed from loading to starting");
    EXPECT_TRUE(logged("[d] Background task has stopped"));
}

TEST_F(OpenedFileTest, HistoryWaitsForTheFirstPictureItsTimeLimitOrTheEnd) {
    const auto recorded = [&] {
        return std::count(shell->transcript.begin(), shell->transcript.end(),
                          "shell: history file:///v/a.mp4 0.000000");
    };
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    clock->advance(std::chrono::milliseconds(50));
    nextTurn();
    EXPECT_EQ(recorded(), 0);
    // The picture is up: the record follows at once, and only once.
    player->firstPictureShown();
    EXPECT_EQ(recorded(), 1);
    player->firstPictureShown();
    clock->advance(PlayerCore::firstPictureWaitLimit);
    nextTurn();
    EXPECT_EQ(recorded(), 1);

    // A start that shows no picture records the file at the wait's limit;
    // the limit of that wait does not cut the next one short.
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    clock->advance(PlayerCore::firstPictureWaitLimit - std::chrono::milliseconds(1));
    nextTurn();
    EXPECT_EQ(recorded(), 1);
    clock->advance(std::chrono::milliseconds(1));
    nextTurn();
    EXPECT_EQ(recorded(), 2);
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    clock->advance(std::chrono::milliseconds(1));
    nextTurn();
    EXPECT_EQ(recorded(), 2);

    // ... when it fails by itself, or when it stops.
    player->fileEnded(false);
    EXPECT_EQ(recorded(), 3);
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    player->stop();
    EXPECT_EQ(recorded(), 4);
}

TEST_F(OpenedFileTest, ResumeAfterLoadActsOnlyOnce) {
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    player->fileLoaded();  // a late repeat queues a second decision
    nextTurn();
    EXPECT_EQ(linesContaining("Resuming playback now").size(), 1u);
    EXPECT_EQ(player->info().state(), PlayerState::playing);
}

TEST_F(OpenedFileTest, PauseWhenOpenKeepsTheFilePaused) {
    setPreference(Preference::Key::pauseWhenOpen, true);
    player->fileLoaded();
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::paused);
    EXPECT_TRUE(playback->flags["pause"]);
}

TEST_F(OpenedFileTest, ASecondFileStartedMakesTheFirstTaskStale) {
    player->fileStarted("/v/a.mp4");
    player->fileStarted("/v/b.mp4");
    EXPECT_TRUE(player->backgroundTaskInUse());
    nextTurn();
    EXPECT_EQ(linesContaining("ticket"),
              (Lines{"[v] Ignoring stale background task completion for ticket 1"}));
    EXPECT_EQ(linesContaining("Background task has stopped").size(), 1u);
    EXPECT_FALSE(player->backgroundTaskInUse());
    EXPECT_THROW(player->checkTicket(1), PlayerCore::TicketExpiredError);
    EXPECT_NO_THROW(player->checkTicket(2));
}

TEST_F(OpenedFileTest, AStopDuringTheBackgroundTaskIsCarriedOutWhenItEnds) {
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    player->stop();
    EXPECT_EQ(player->info().state(), PlayerState::stopping);
    EXPECT_EQ(shell->linesOf(0).back(), "setString force-media-title \"\"");
    const auto stops = [&] {
        const auto sent = shell->linesOf(0);
        return std::count(sent.begin(), sent.end(), "command stop");
    };
    EXPECT_EQ(stops(), 0);
    nextTurn();
    EXPECT_EQ(stops(), 1);
}

TEST_F(OpenedFileTest, AFailedOpenIsReportedExactlyOnce) {
    struct Case {
        bool panel, browser;
        std::string report;
    };
    for (const auto& c : {Case{true, true, "shell: panel failed to load"},
                          Case{false, true, "shell: browser handoff failed"},
                          Case{false, false, "shell: alert error_open"}}) {
        SCOPED_TRACE(c.report);
        shell->openURLPanelVisible = c.panel;
        shell->browserHandoff = c.browser;
        shell->windows[0]->visible = true;
        if (player->info().state() != PlayerState::loading) {
            player->openURLs({file("/v/broken.mp4")}, false);
            nextTurn();
        }
        shell->transcript.clear();
        player->fileEnded(false);
        player->idleActiveChanged();
        EXPECT_FALSE(player->info().currentURL().has_value());
        nextTurn();
        // The media controls hear at once that the player has no file.
        Lines expected = {"shell: now playing false", "player 0: window pendingShow false",
                          c.report};
        if (!c.browser) expected.push_back("player 0: window close");
        EXPECT_EQ(shell->transcript, expected);
        // The browser's alert says why; once it is answered the window that
        // was to show the video goes too.
        if (c.report == "shell: browser handoff failed") {
            ASSERT_EQ(shell->handoffAlertAnswers.size(), 1u);
            shell->transcript.clear();
            shell->handoffAlertAnswers.front()();
            shell->handoffAlertAnswers.clear();
            EXPECT_EQ(shell->transcript, Lines{"player 0: window close"});
        }
        // The open never reached idle: the engine's next report is needed.
        EXPECT_EQ(player->info().state(), PlayerState::loading);
        player->info().setState(PlayerState::starting);
        player->idleActiveChanged();
        EXPECT_EQ(player->info().state(), PlayerState::idle);
    }
}

TEST_F(OpenedFileTest, AUserStopWhileLoadingReportsNothing) {
    player->fileEnded(true);
    player->idleActiveChanged();
    nextTurn();
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_TRUE(player->info().currentURL().has_value());
}

TEST_F(OpenedFileTest, APendingOpenFollowsTheIdleReport) {
    player->fileLoaded();
    nextTurn();
    player->openURLs({MediaURL{"https://host/live.m3u8"}}, true);
    ASSERT_EQ(player->info().state(), PlayerState::stopping);
    shell->transcript.clear();
    player->fileEnded(true);
    player->idleActiveChanged();
    EXPECT_TRUE(logged("[d] Processing pending open"));
    EXPECT_EQ(player->info().state(), PlayerState::loading);
    nextTurn();
    EXPECT_EQ(shell->linesOf(0).back(), "loadFile https://host/live.m3u8");
}

TEST_F(OpenedFileTest, TheWindowClosesAtTheEndOnlyWhenAskedTo) {
    player->fileLoaded();
    nextTurn();
    shell->transcript.clear();
    player->fileEnded(false);
    player->idleActiveChanged();
    nextTurn();
    EXPECT_EQ(shell->transcript, (Lines{"shell: now playing false"}));

    setPreference(Preference::Key::keepOpenOnFileEnd, false);
    player->openURLs({file("/v/b.mp4")}, false);
    player->fileLoaded();
    nextTurn();
    shell->transcript.clear();
    player->fileEnded(false);
    player->idleActiveChanged();
    nextTurn();
    EXPECT_EQ(shell->transcript, (Lines{"shell: now playing false", "player 0: window close"}));
}

class LastUsedDateTest : public LifecycleTest {
  protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        folder = caseFolder("mirl-core-xattr-");
        clip = folder / "clip one.mp4";
        std::ofstream(clip) << "x";
        try {
            platform::files::ExtendedAttributes::set(clip, "probe", "1");
        } catch (const std::exception&) {
            GTEST_SKIP() << "no user attributes on this file system";
        }
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        LifecycleTest::TearDown();
    }
    std::optional<std::string> startAndReadDate() {
        PlayerCore& player = PlayerCore::firstPlayer();
        player.openURLs({file(clip.string())}, false);
        player.fileStarted(clip.string());
        return platform::files::ExtendedAttributes::get(clip, "com.apple.lastuseddate#PS");
    }
    std::filesystem::path folder, clip;
};

TEST_F(LastUsedDateTest, AStartedFileGetsItsLastUseDate) {
    setPreference(Preference::Key::incognitoMode, false);
    const auto date = startAndReadDate();
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->size(), 16u);
    std::uint64_t seconds = 0;
    for (int i = 7; i >= 0; --i) seconds = (seconds << 8) | static_cast<unsigned char>((*date)[i]);
    EXPECT_GT(seconds, 1'600'000'000u);
}

TEST_F(LastUsedDateTest, PrivacyModeWritesNoDate) {
    setPreference(Preference::Key::incognitoMode, true);
    EXPECT_FALSE(startAndReadDate().has_value());
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

TEST_F(OpenedFileTest, AWindowWaitingToBeShownAppearsOnceTheFileHasLoaded) {
    playback->ints["aid"] = 1;
    player->fileLoaded();
    EXPECT_EQ(shell->linesOf(0),
              (Lines{"window video size change", "window pendingShow false", "window show"}));
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::playing);
}

TEST_F(OpenedFileTest, EncryptedFilesGetNoFolderMatching) {
    // The extension is the encrypted container's whatever its case.
    for (const char* path : {"/v/secret.mirl", "/v/SECRET.MIRL", "/v/Secret.Mirl"}) {
        SCOPED_TRACE(path);
        player->info().shouldAutoLoadFiles = true;
        player->fileStarted(path);
        EXPECT_FALSE(player->info().shouldAutoLoadFiles);
    }
    player->info().shouldAutoLoadFiles = true;
    player->fileStarted("/v/plain.mkv");
    EXPECT_TRUE(player->info().shouldAutoLoadFiles);
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

TEST_F(OpenedFileTest, AHandOffDeliversItsLateSubtitleAndPausesTheBrowserPage) {
    player->pendingHandoffSubtitlePath = "/w/page subs.vtt";
    shell->browserHandoff = true;
    player->fileLoaded();
    EXPECT_FALSE(player->pendingHandoffSubtitlePath.has_value());
    EXPECT_FALSE(shell->browserHandoff);
    const auto sent = shell->transcript;
    const auto at = [&](const std::string& line) {
        return std::find(sent.begin(), sent.end(), line) - sent.begin();
    };
    ASSERT_LT(at("player 0: command sub-add /w/page subs.vtt"), sent.size());
    ASSERT_LT(at("shell: pause handoff browser"), sent.size());
    EXPECT_EQ(linesContaining("Attaching handoff subtitle").size(), 1u);
}

TEST_F(OpenedFileTest, LoadedFilesJoinTheRecentDocumentsWhenBothSettingsAllowIt) {
    struct Case {
        bool recordRecent, trackAll, noted;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recordRecent) + std::to_string(c.trackAll));
        setPreference(Preference::Key::recordRecentFiles, c.recordRecent);
        setPreference(Preference::Key::trackAllFilesInRecentOpenMenu, c.trackAll);
        shell->transcript.clear();
        player->info().setState(PlayerState::starting);
        player->fileLoaded();
        nextTurn();
        const auto& sent = shell->transcript;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "shell: recent file:///v/a.mp4"),
                  c.noted ? 1 : 0);
        player->fileEnded(true);
        player->idleActiveChanged();
        player->openURLs({file("/v/a.mp4")}, false);
        nextTurn();
    }
}

TEST_F(OpenedFileTest, StartAndEndOfAFileLogMemoryFigures) {
    player->fileStarted("/v/a.mp4");
    player->fileEnded(false);
    EXPECT_EQ(linesContaining("Memory usage after file started").size(), 1u);
    EXPECT_EQ(linesContaining("Memory usage after file ended").size(), 1u);
}

}  // namespace
}  // namespace mirl::testing
