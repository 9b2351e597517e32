/*
 * Checks when the time timer runs, what its ticks send to the window, and which on-screen messages
 * get through. A test brings the player to a state with play(), changes flags or preferences, then
 * moves a controlled clock and drains the run loop. Effects are read from the window's list of
 * recorded calls, from PlaybackInfo and from the log. Position values are stored during the call
 * itself while most window updates are queued, so some tests drain the loop and others need not.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "player/duration_display_precision.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using Kind = OSDMessage::Kind;
using platform::dispatch::RunLoop;

class UISyncTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        // The precision is shared by the whole process and decides the timer interval. It is reset
        // before and after each test, so that a test setting it to 2 cannot turn another one's 0.1
        // into 0.04.
        DurationDisplayPrecision::resetForTesting();
    }
    void TearDown() override {
        DurationDisplayPrecision::resetForTesting();
        FirstPlayerTest::TearDown();
    }

    // Opens a file and lets it load, start and play.
    void play(const MediaURL& url) {
        player->openURLs({url}, false);
        nextTurn();
        player->info().setState(PlayerState::starting);
        player->fileStarted(url.absoluteString().starts_with("file://")
                                ? url.absoluteString().substr(7)
                                : url.absoluteString());
        player->fileLoaded();
        // Queued updates must run before the lists below are cleared, or they would show up later
        // as if the test had caused them.
        RunLoop::runUntilIdle();
        // A failed ASSERT leaves only this helper; the calling test still goes on.
        ASSERT_EQ(player->info().state(), PlayerState::playing);
        window->ui.clear();
        lines.clear();
    }

    Lines timerLines() const {
        Lines found;
        for (const auto& line : lines) {
            if (line.find("SyncUITimer") != std::string::npos) found.push_back(line);
        }
        return found;
    }

    // Both parts are needed: there may be no timer object at all, or one that was cancelled.
    bool timerRuns() const { return player->syncUITimer && player->syncUITimer->isActive(); }

    // One tick of the timer at the given interval, with what it queues.
    void tick(std::chrono::milliseconds interval) {
        // Advancing the clock fires the timer, but its window updates are just posted then.
        // Draining the loop is what makes them visible in the recorded calls.
        clock->advance(interval);
        RunLoop::runUntilIdle();
    }
};

TEST_F(UISyncTest, ALocalFileWithHiddenControlsNeedsNoTimerUntilTheControlsShow) {
    play(file("/v/a.mp4"));
    EXPECT_FALSE(timerRuns());

    // Changing what the window needs starts nothing by itself; the refresh picks it up.
    window->uiTimerNeeded = true;
    player->refreshSyncUITimer();
    EXPECT_TRUE(timerRuns());
    EXPECT_EQ(timerLines(), (Lines{"[v] SyncUITimer starting, timeInterval 0.1. "
                                   "Player={state:playing network:false}"}));
    // The time is synchronised once at once, before the first tick.
    RunLoop::runUntilIdle();
    EXPECT_EQ(window->ui,
              (Lines{"updatePlayTime false true", "refreshLiquidControls core-sync-time"}));
    // Cleared so that the same two calls, seen again after 100 ms, can only come from the tick.
    window->ui.clear();
    tick(std::chrono::milliseconds(100));
    EXPECT_EQ(window->ui,
              (Lines{"updatePlayTime false true", "refreshLiquidControls core-sync-time"}));
}

TEST_F(UISyncTest, PausingStopsTheTimerAndResumingStartsItAgain) {
    // Set before play(), so the timer starts during loading. Its starting line is cleared there
    // and is missing from the log compared below.
    window->uiTimerNeeded = true;
    play(file("/v/a.mp4"));
    ASSERT_TRUE(timerRuns());

    player->pauseChanged(true);
    EXPECT_FALSE(timerRuns());
    player->pauseChanged(false);
    EXPECT_TRUE(timerRuns());
    // Each line carries the new state, which shows that the state changes before the timer is
    // refreshed. In the other order the first line would say playing.
    EXPECT_EQ(timerLines(), (Lines{"[v] SyncUITimer didStop. Player={state:paused network:false}",
                                   "[v] SyncUITimer starting, timeInterval 0.1. "
                                   "Player={state:playing network:false}"}));
}

TEST_F(UISyncTest, StoppingEndsTheTimerWithoutAStopLine) {
    window->uiTimerNeeded = true;
    play(file("/v/a.mp4"));
    player->stop();
    EXPECT_FALSE(timerRuns());
    // The timer is dropped before the refresh, which then finds none.
    EXPECT_TRUE(timerLines().empty());
}

TEST_F(UISyncTest, ShuttingDownEndsTheTimer) {
    window->uiTimerNeeded = true;
    play(file("/v/a.mp4"));
    player->shutdown();
    EXPECT_FALSE(timerRuns());
    // Unlike after stop(), the refresh still finds a running timer here, so it logs one stop line
    // with the state shuttingDown.
    EXPECT_EQ(timerLines(),
              (Lines{"[v] SyncUITimer didStop. Player={state:shuttingDown network:false}"}));
}

TEST_F(UISyncTest, NetworkMediaKeepsTheTimerAndRefreshesTheBufferingIndicator) {
    play(MediaURL{"https://host/live.m3u8"});
    // The window never asked for a timer in this test; the network address alone is enough to keep
    // it running.
    ASSERT_TRUE(timerRuns());
    playback->flags["paused-for-cache"] = true;
    playback->nodes["demuxer-cache-state"] =
        std::map<std::string, std::any>{{"fw-bytes", std::int64_t{4096}}, {"raw-input-rate", 12}};
    playback->ints["demuxer-cache-time"] = 7;
    playback->ints["cache-buffering-state"] = 55;
    tick(std::chrono::milliseconds(100));
    // The network update comes after the time update because both are made in the same posted
    // block.
    EXPECT_EQ(window->ui, (Lines{"updatePlayTime true true", "refreshLiquidControls core-sync-time",
                                 "updateNetworkState"}));
    const auto& info = player->info();
    EXPECT_TRUE(info.pausedForCache);
    EXPECT_EQ(info.cacheUsed, 4096);
    // Only 64-bit entries count.
    EXPECT_EQ(info.cacheSpeed, 0);
    EXPECT_EQ(info.cacheTime, 7);
    EXPECT_EQ(info.bufferingState, 55);
}

TEST_F(UISyncTest, APrecisionChangeRestartsTheTimerAndAnUnchangedOneLeavesIt) {
    window->uiTimerNeeded = true;
    play(file("/v/a.mp4"));
    // Precision 2 moves the interval from 0.1 to 0.04 seconds. The first refresh restarts the
    // timer; the second finds it already at 0.04 and must not log another line.
    DurationDisplayPrecision::set(2);
    player->refreshSyncUITimer();
    player->refreshSyncUITimer();
    EXPECT_EQ(timerLines(), (Lines{"[v] SyncUITimer restarting, timeInterval 0.04. "
                                   "Player={state:playing network:false}"}));
    // A restart is not a start: no extra synchronisation.
    RunLoop::runUntilIdle();
    EXPECT_TRUE(window->ui.empty());
    tick(std::chrono::milliseconds(40));
    // One tick gives two calls, the play time and the controls, so the new timer really runs at 40
    // ms.
    EXPECT_EQ(window->ui.size(), 2u);
}

TEST_F(UISyncTest, TheTimerFollowsThePlayerState) {
    // While playing, either the network flag or visible controls is enough, and neither means no
    // timer. Loaded counts as active too. Paused, stopping and idle end the timer although both
    // flags ask for it.
    struct Case {
        PlayerState state;
        bool network, controls, runs;
    } cases[] = {
        {PlayerState::playing, false, false, false}, {PlayerState::playing, false, true, true},
        {PlayerState::playing, true, false, true},   {PlayerState::loaded, false, true, true},
        {PlayerState::paused, true, true, false},    {PlayerState::stopping, true, true, false},
        {PlayerState::idle, true, true, false},
    };
    window->uiTimerNeeded = true;
    play(file("/v/a.mp4"));
    for (const Case& c : cases) {
        // Names the row in a failure message, since the expectation below is the same line for
        // each case.
        SCOPED_TRACE(std::string(name(c.state)) + (c.network ? " network" : "") +
                     (c.controls ? " controls" : ""));
        // Reach the state from playing, through the guarded transitions.
        if (c.state == PlayerState::loaded) {
            player->info().setState(PlayerState::idle);
            player->info().setState(PlayerState::loading);
            player->info().setState(PlayerState::loaded);
        } else {
            player->info().setState(c.state);
        }
        player->info().isNetworkResource = c.network;
        window->uiTimerNeeded = c.controls;
        // The flags are set directly, so the timer follows them only through this call.
        player->refreshSyncUITimer();
        EXPECT_EQ(timerRuns(), c.runs);
        // Walks back to playing in steps the state accepts, so the next row starts from the same
        // place whatever state this one ended in.
        player->info().setState(PlayerState::idle);
        player->info().setState(PlayerState::loading);
        player->info().setState(PlayerState::loaded);
        player->info().setState(PlayerState::playing);
    }
}

TEST_F(UISyncTest, AtTheEndOfTheFileThePositionIsTheDuration) {
    play(file("/v/a.mp4"));
    playback->doubles["duration"] = 30;
    playback->doubles["time-pos"] = 29.2;
    playback->flags["eof-reached"] = true;
    // The position is stored inside this call, before anything is posted, so the run loop need not
    // be drained before reading it.
    player->syncUI(PlayerCore::SyncUIOption::time);
    EXPECT_EQ(player->info().videoPosition->second, 30);
    // Once the end flag is gone, the reported 29.2 is used again and the earlier 30 does not
    // stick.
    playback->flags["eof-reached"] = false;
    player->syncUI(PlayerCore::SyncUIOption::time);
    EXPECT_EQ(player->info().videoPosition->second, 29.2);
}

TEST_F(UISyncTest, ScaledRemainingTimeIsReadWhenAskedFor) {
    play(file("/v/a.mp4"));
    playback->doubles["time-remaining/full"] = 10;
    playback->doubles["playtime-remaining/full"] = 5;
    player->syncUI(PlayerCore::SyncUIOption::time);
    EXPECT_EQ(player->info().videoRemaining->second, 10);
    // The preference is read at every sync, so the change from 10 to 5 needs no restart of the
    // player or the timer.
    setPreference(Preference::Key::scaleRemainingTime, true);
    player->syncUI(PlayerCore::SyncUIOption::time);
    EXPECT_EQ(player->info().videoRemaining->second, 5);
}

TEST_F(UISyncTest, APositionRefreshOnDemandWaitsForNoRunningTimer) {
    play(file("/v/a.mp4"));
    playback->doubles["time-pos"] = 3;
    // The controls are hidden and the file is local, so no timer runs and the position is read at
    // once.
    player->syncPositionIfNeeded();
    EXPECT_EQ(player->info().videoPosition->second, 3);

    window->uiTimerNeeded = true;
    // Starting the timer syncs once, while the engine still says 3. The 4 planted afterwards is
    // not read on demand, because a tick is due to fetch it, and the clock does not move here. The
    // position therefore stays 3.
    player->refreshSyncUITimer();
    playback->doubles["time-pos"] = 4;
    player->syncPositionIfNeeded();
    EXPECT_EQ(player->info().videoPosition->second, 3);
}

TEST_F(UISyncTest, WindowUpdatesWaitForTheWindowAndAnActivePlayer) {
    // Before a file is opened this request is dropped. Draining the loop shows that it was not
    // merely waiting in the queue.
    player->syncUI(PlayerCore::SyncUIOption::volume);
    RunLoop::runUntilIdle();
    EXPECT_TRUE(window->ui.empty());
    play(file("/v/a.mp4"));
    player->syncUI(PlayerCore::SyncUIOption::volume);
    player->syncUI(PlayerCore::SyncUIOption::playButton);
    // The calls above have only posted their updates. They reach the window when the loop runs, in
    // the order in which they were requested.
    EXPECT_TRUE(window->ui.empty());
    RunLoop::runUntilIdle();
    EXPECT_EQ(window->ui, (Lines{"updateVolume", "updatePlayButtonState playing"}));
}

TEST_F(UISyncTest, TheClockPanelIsRefreshedOnlyWhenShownInFullScreen) {
    play(file("/v/a.mp4"));
    for (bool fullScreen : {false, true}) {
        window->fullScreen = fullScreen;
        // The other two conditions hold in both rounds, so full screen alone decides whether the
        // panel is refreshed.
        window->timeAndBattery = true;
        window->additionalInfoVisible = true;
        window->ui.clear();
        player->syncUI(PlayerCore::SyncUIOption::time);
        RunLoop::runUntilIdle();
        // For a local file the panel refresh is the last call of the block, so looking at the
        // final entry is enough. The list is not empty in either round, as the play time is
        // updated regardless.
        EXPECT_EQ(window->ui.back() == "updateAdditionalInfo", fullScreen);
    }
}

// Which messages reach the window: one row per message and situation.
TEST_F(UISyncTest, OnScreenMessagesAreGatedByStateAndPreferences) {
    // The expected result has no default and comes last, so each row has to spell out the fields
    // before it.
    struct Case {
        std::string name;
        OSDMessage message;
        bool enableOSD = true;
        // Points to the one message setting to switch on for this row; null leaves all four off.
        const Preference::Key* disabling = nullptr;
        bool loadingFile = false;
        bool external = false;
        bool shown;
    };
    // Some rows fix which rule wins. Network error and timed out pass with messages off, while a
    // file start is still hidden by its own setting during loading, although loading alone would
    // let it through. An external message passes while a file loads, but custom text from the
    // engine does not.
    const Case cases[] = {
        {"speed", OSDMessage::speed(2), true, nullptr, false, false, true},
        {"speed, messages off", OSDMessage::speed(2), false, nullptr, false, false, false},
        {"network error, messages off", OSDMessage::plain(Kind::networkError), false, nullptr,
         false, false, true},
        {"timed out, messages off", OSDMessage::plain(Kind::timedOut), false, nullptr, false, false,
         true},
        {"speed, its setting off", OSDMessage::speed(2), true, &Preference::Key::disableOSDSpeedMsg,
         false, false, false},
        {"pause, its setting off", OSDMessage::plain(Kind::pause), true,
         &Preference::Key::disableOSDPauseResumeMsgs, false, false, false},
        {"resume, its setting off", OSDMessage::plain(Kind::resume), true,
         &Preference::Key::disableOSDPauseResumeMsgs, false, false, false},
        {"seek, its setting off", OSDMessage::seek(3), true, &Preference::Key::disableOSDSeekMsg,
         false, false, false},
        {"file start, its setting off", OSDMessage::fileStart("a.mp4"), true,
         &Preference::Key::disableOSDFileStartMsg, true, false, false},
        {"speed, another setting off", OSDMessage::speed(2), true,
         &Preference::Key::disableOSDSeekMsg, false, false, true},
        {"speed while the file loads", OSDMessage::speed(2), true, nullptr, true, false, false},
        {"engine status while the file loads", OSDMessage::custom("Buffering"), true, nullptr, true,
         false, false},
        {"file start while the file loads", OSDMessage::fileStart("a.mp4"), true, nullptr, true,
         false, true},
        {"external while the file loads", OSDMessage::custom("Captions"), true, nullptr, true, true,
         true},
        {"file error while the file loads", OSDMessage::plain(Kind::fileError), true, nullptr, true,
         false, false},
    };
    play(file("/v/a.mp4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPreference(Preference::Key::enableOSD, c.enableOSD);
        for (const auto* key :
             {&Preference::Key::disableOSDSpeedMsg, &Preference::Key::disableOSDPauseResumeMsgs,
              &Preference::Key::disableOSDSeekMsg, &Preference::Key::disableOSDFileStartMsg}) {
            // Writes all four settings for each row, so the one switched on by the previous row
            // goes off again. The comparison is between addresses of the shared keys.
            setPreference(*key, key == c.disabling);
        }
        player->info().disableOSDForFileLoading = c.loadingFile;
        window->ui.clear();
        player->sendOSD(c.message, true, std::nullopt, {}, {}, c.external);
        // Messages go to the window directly and not through the queue, so they are counted
        // without draining the loop.
        EXPECT_EQ(window->ui.size(), c.shown ? 1u : 0u);
    }
}

TEST_F(UISyncTest, NoMessageWithoutAWindowOrAnActivePlayer) {
    player->sendOSD(OSDMessage::plain(Kind::fileError));
    EXPECT_TRUE(window->ui.empty());
    play(file("/v/a.mp4"));
    // The window is loaded by now, so the stopping state alone must hold the message back.
    player->info().setState(PlayerState::stopping);
    player->sendOSD(OSDMessage::plain(Kind::fileError));
    EXPECT_TRUE(window->ui.empty());
}

TEST_F(UISyncTest, MessagesOnlyFileStartPassUntilJustAfterTheFirstRestart) {
    play(file("/v/a.mp4"));
    player->info().disableOSDForFileLoading = true;
    // The block on messages is not lifted at the restart itself but 200 ms later. At 199 ms a
    // speed message is still dropped, and one more millisecond lets the next through. The dropped
    // ones are not shown afterwards.
    player->playbackRestarted();
    player->sendOSD(OSDMessage::speed(2));
    clock->advance(std::chrono::milliseconds(199));
    RunLoop::runUntilIdle();
    player->sendOSD(OSDMessage::speed(2));
    // Other window updates may have run in the meantime, so only entries that begin with "osd" are
    // looked at.
    EXPECT_TRUE(std::none_of(window->ui.begin(), window->ui.end(),
                             [](const std::string& line) { return line.starts_with("osd"); }));
    clock->advance(std::chrono::milliseconds(1));
    RunLoop::runUntilIdle();
    player->sendOSD(OSDMessage::speed(2));
    // The window records the kind as a number followed by the text in quotes, which is empty for a
    // speed message.
    EXPECT_EQ(window->ui.back(), "osd " + std::to_string(static_cast<int>(Kind::speed)) + " \"\"");
}

TEST_F(UISyncTest, ControllerMessagesAreShownWithTheirText) {
    play(file("/v/a.mp4"));
    // Cleared by hand, because play() does not go through a playback restart, and a block left
    // over from loading would drop the custom text.
    player->info().disableOSDForFileLoading = false;
    player->sendOSD(PlaybackOSDMessage{PlaybackOSDMessage::Kind::custom, "Live captions on"});
    player->sendOSD(PlaybackOSDMessage{PlaybackOSDMessage::Kind::mute, ""});
    EXPECT_EQ(window->ui, (Lines{"osd " + std::to_string(static_cast<int>(Kind::custom)) +
                                     " \"Live captions on\"",
                                 "osd " + std::to_string(static_cast<int>(Kind::mute)) + " \"\""}));
}

}  // namespace
}  // namespace mirl::testing
