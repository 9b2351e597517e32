/*
 * Checks the commands a player sends to its engine for pausing, seeking, volume, looping,
 * stopping, shutting down and saving the position. A test sets the state, flags or preferences,
 * calls the player, and compares the recorded transcript line by line, so the order of commands is
 * checked as well as their text. Work that the player defers appears only after nextTurn(), and
 * several tests look at the transcript both before and after that call.
 */
#include <gtest/gtest.h>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class TransportTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        shell->transcript.clear();
    }
    // Returns player 0's lines and empties the whole transcript, so each call covers what was sent
    // since the previous one. Calling it twice in a row gives an empty second result.
    Lines sent() {
        Lines result = shell->linesOf(0);
        shell->transcript.clear();
        return result;
    }
    void setSeekOption(Preference::SeekOption option) {
        Preference::set(option, Preference::Key::useExactSeek);
    }
};

TEST_F(TransportTest, TogglePauseResumesUnlessPlaying) {
    // Loading is not playing, so the toggle resumes. The choice rests on the player's state, not
    // on the engine's pause flag.
    player->info().setState(PlayerState::loading);
    player->togglePause();
    EXPECT_EQ(sent(), (Lines{"setFlag pause false"}));
    player->info().setState(PlayerState::playing);
    player->togglePause();
    EXPECT_EQ(sent(), (Lines{"setFlag pause true"}));
    // Once the player is stopping, a pause request sends nothing.
    player->info().setState(PlayerState::stopping);
    player->pause();
    EXPECT_TRUE(sent().empty());
}

TEST_F(TransportTest, ResumeAtTheEndRewindsFirst) {
    playback->flags["eof-reached"] = true;
    player->resume();
    // The rewind has to come before the pause flag is cleared, and the ordered comparison holds it
    // there.
    EXPECT_EQ(sent(), (Lines{"command seek 0.0 absolute+exact", "setFlag pause false"}));
}

TEST_F(TransportTest, PercentSeeksFollowTheDurationAndTheExactSetting) {
    struct Case {
        Preference::SeekOption option;
        std::optional<double> duration;
        std::string line;
    };
    using Option = Preference::SeekOption;
    // 150 percent is limited to 100. With a duration of 10 that becomes second 10 as an absolute
    // seek; without a duration the percentage itself is sent. The automatic and exact options add
    // "+exact", the relative one does not.
    for (const auto& c :
         {Case{Option::relative, 10, "command seek 10.0 absolute"},
          Case{Option::relative, std::nullopt, "command seek 100.0 absolute-percent"},
          Case{Option::automatic, 10, "command seek 10.0 absolute+exact"},
          Case{Option::exact, std::nullopt, "command seek 100.0 absolute-percent+exact"}}) {
        setSeekOption(c.option);
        player->info().videoDuration =
            c.duration ? std::optional(VideoTime(*c.duration)) : std::nullopt;
        player->seek(150, false);
        EXPECT_EQ(sent(), (Lines{c.line}));
    }
}

TEST_F(TransportTest, AutomaticRelativeSeeksMeasureTheFirstSeekOfEachFile) {
    using Option = Preference::SeekOption;
    // The first automatic seek of a file is sent exact and timed, with the timing requested before
    // the seek so that it covers it.
    player->seekRelative(5, Option::automatic);
    EXPECT_EQ(sent(), (Lines{"recordSeekTime", "command seek 5.0 relative+exact"}));
    // Reports the measured time as the engine would. After 0.2 the next automatic seek drops
    // "+exact" and is not timed again.
    playback->seekTimeListener(0.2);
    player->seekRelative(-5, Option::automatic);
    EXPECT_EQ(sent(), (Lines{"command seek -5.0 relative"}));
    player->fileLoaded();                               // not active: nothing resets
    player->triedUsingExactSeekForCurrentFile = false;  // as the next file's load does
    player->seekRelative(5, Option::automatic);
    // The cleared flag brings back the timing, but the seek stays inexact: the choice made from
    // the last measurement holds until a new one arrives.
    EXPECT_EQ(sent(), (Lines{"recordSeekTime", "command seek 5.0 relative"}));
    // An explicit option is followed as given and is never timed.
    player->seekRelative(1, Option::relative);
    player->seekRelative(1, Option::exact);
    EXPECT_EQ(sent(), (Lines{"command seek 1.0 relative", "command seek 1.0 relative+exact"}));
}

TEST_F(TransportTest, VolumeIsClampedAndUnmutes) {
    playback->flags["mute"] = true;
    // 150 is cut to 100, and that limited value is also what the preference stores. The mute is
    // lifted before the new volume is sent.
    player->setVolume(150, true);
    EXPECT_EQ(sent(), (Lines{"setFlag mute false", "setDouble volume 100.0"}));
    EXPECT_EQ(Preference::doubleValue(Preference::Key::softVolume), 100);
    // A negative maximum does not become a negative volume: 30 limited by -5 ends at 0. The player
    // is no longer muted, so no second unmute is sent.
    Preference::set(platform::defaults::Value(std::int64_t{-5}), Preference::Key::maxVolume);
    player->setVolume(30, true);
    EXPECT_EQ(sent(), (Lines{"setDouble volume 0.0"}));
    // A speed of zero is raised to the smallest speed sent, 0.01.
    player->setSpeed(0);
    EXPECT_EQ(sent(), (Lines{"setDouble speed 0.01"}));
}

TEST_F(TransportTest, LoopModeReadsCountsAndInf) {
    using Mode = PlayerCore::LoopMode;
    // "inf" and positive counts, with or without a plus sign, mean that the file loops. Zero,
    // "no", a lone sign and a missing value mean off. So does the 20-digit number, which is too
    // large for a 64-bit integer.
    const std::pair<std::optional<std::string>, Mode> cases[] = {
        {std::nullopt, Mode::off}, {"inf", Mode::file},
        {"3", Mode::file},         {"+2", Mode::file},
        {"0", Mode::off},          {"no", Mode::off},
        {"-", Mode::off},          {"99999999999999999999", Mode::off},
    };
    for (const auto& [text, mode] : cases) {
        if (text) {
            playback->strings["loop-file"] = *text;
        } else {
            playback->strings.erase("loop-file");
        }
        EXPECT_EQ(player->getLoopMode(), mode) << text.value_or("<none>");
    }
    playback->strings["loop-file"] = "3";
    player->toggleFileLoop();
    // Switching off a counted loop writes "no", so the count of 3 is not kept for the next toggle.
    EXPECT_EQ(playback->strings["loop-file"], "no");
}

TEST_F(TransportTest, LoopPointsGiveTheLoopStatus) {
    using Status = PlaybackInfo::LoopStatus;
    // An A point at 0 beside a B point at 12.5 is reported as an unexpected state, and the status
    // ends as aSet. With A at 2, the same B gives bSet.
    playback->doubles = {{"ab-loop-a", 0}, {"ab-loop-b", 12.5}};
    player->abLoop();
    EXPECT_EQ(player->info().abLoopStatus, Status::aSet);
    EXPECT_TRUE(logged("[e] Unexpected A-B loop state, ab-loop-a is 0.0 ab-loop-b is 12.5"));
    playback->doubles = {{"ab-loop-a", 2}, {"ab-loop-b", 12.5}};
    player->syncAbLoop();
    EXPECT_EQ(player->info().abLoopStatus, Status::bSet);
    // Checks just the first line, which comes from abLoop() and not from the later sync.
    EXPECT_EQ(sent().front(), "command ab-loop");
}

TEST_F(TransportTest, StopWhileTheBackgroundTaskRunsWaitsForIt) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    player->info().setState(PlayerState::playing);
    playback->flags["pause"] = false;
    // Starting the file leaves a background task pending until the next turn, which is the
    // situation this test needs.
    player->fileStarted("/v/a.mp4");
    shell->transcript.clear();
    player->stop();
    // The title is reset and playback paused at once, but "command stop" is held back until the
    // background task has ended.
    EXPECT_EQ(sent(), (Lines{"setString force-media-title \"\"", "setFlag pause true"}));
    EXPECT_EQ(player->info().state(), PlayerState::stopping);
    EXPECT_TRUE(logged("[d] Stopping background task"));
    nextTurn();
    EXPECT_EQ(sent().back(), "command stop");
}

TEST_F(TransportTest, StopOnAnIdlePlayerSendsNoStop) {
    player->stop();
    // An idle player has nothing to stop or pause, so resetting the title is the single command.
    EXPECT_EQ(sent(), (Lines{"setString force-media-title \"\""}));
}

TEST_F(TransportTest, AnEngineShutdownNobodyAskedForQuitsTheApplication) {
    player->info().setState(PlayerState::playing);
    shell->transcript.clear();
    player->playbackHasShutdown();
    EXPECT_EQ(player->info().state(), PlayerState::shutDown);
    nextTurn();
    // The state changes at once but the application is ended a turn later, after the observers are
    // removed. The whole transcript is compared here because the terminate line belongs to the
    // shell and not to player 0.
    EXPECT_EQ(shell->transcript, (Lines{"player 0: removeOptionObservers", "shell: terminate"}));
    // A second shutdown report and a stop after shutdown must add nothing, so the transcript keeps
    // its two lines.
    player->playbackHasShutdown();
    player->stop();
    EXPECT_EQ(shell->transcript.size(), 2u);
}

TEST_F(TransportTest, ShutdownWaitsForTheBackgroundTask) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    player->fileStarted("/v/a.mp4");
    shell->transcript.clear();
    player->shutdown();
    EXPECT_EQ(player->info().state(), PlayerState::shuttingDown);
    // The state already says shuttingDown while the quit command waits for the background task.
    // Quitting the engine earlier would pull it away under that task.
    EXPECT_TRUE(sent().empty());
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"playbackQuit"}));
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

TEST_F(TransportTest, SavingThePositionWritesNothingInPrivacyMode) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    // The position is planted by hand, because no engine is running to report one.
    player->info().videoPosition = VideoTime(42);
    playback->flags["save-position-on-quit"] = true;
    shell->transcript.clear();
    player->savePlaybackPosition();  // privacy mode is on by default
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(Preference::value(Preference::Key::mirlLastPlayedFilePath).has_value());

    setPreference(Preference::Key::incognitoMode, false);
    // Not loaded yet, the engine has no position to give: the stored one stays.
    for (const auto state : {PlayerState::loading, PlayerState::starting}) {
        player->info().setState(state);
        player->savePlaybackPosition();
        EXPECT_TRUE(sent().empty()) << name(state);
    }
    player->info().setState(PlayerState::playing);
    player->savePlaybackPosition();
    // The resume file, the last played file and the cached progress are written by the same call.
    // No duration was ever known, so the cache holds 42 with an empty duration beside it.
    EXPECT_EQ(sent(), (Lines{"command write-watch-later-config"}));
    EXPECT_EQ(Preference::string(Preference::Key::mirlLastPlayedFilePath), "file:///v/a.mp4");
    EXPECT_EQ(Preference::doubleValue(Preference::Key::mirlLastPlayedFilePosition), 42);
    EXPECT_EQ(player->info().getCachedVideoDurationAndProgress("/v/a.mp4"),
              (PlaybackInfo::DurationAndProgress{std::nullopt, 42}));
}

TEST_F(TransportTest, AnIdlePlayerRemembersThePositionButWritesNoResumeFile) {
    setPreference(Preference::Key::incognitoMode, false);
    playback->flags["save-position-on-quit"] = true;
    player->info().setCurrentURL(file("/v/a.mp4"));
    player->info().videoPosition = VideoTime(7);
    // With a URL but no running file, stopping still stores position 7 in the preferences. The
    // engine gets no write-watch-later-config, although saving on quit is switched on.
    player->stop();
    EXPECT_EQ(sent(), (Lines{"setString force-media-title \"\""}));
    EXPECT_EQ(Preference::doubleValue(Preference::Key::mirlLastPlayedFilePosition), 7);
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

TEST_F(TransportTest, RenderingIsAttachedOnTheTurnAfterTheWindowLoaded) {
    player->initVideo();
    // The request is queued, not run inside initVideo(), so nothing may reach the engine before
    // the next turn.
    EXPECT_TRUE(sent().empty());
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"playbackInitRendering"}));
    EXPECT_TRUE(logged("[d] Initialized rendering"));
}

}  // namespace
}  // namespace mirl::testing
