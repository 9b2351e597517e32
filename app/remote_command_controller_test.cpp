/*
 * Drives the process-wide controller against a recording player, whose list of call strings is
 * what most tests compare. A command passes through schedule, waits on the main queue and reaches
 * the player when the test runs that queue. The one-second restart runs on the fixture's test
 * clock, so a test advances the clock first and then runs the queue. Preferences and controller
 * state are reset around every test, because both would otherwise carry over through the shared
 * controller.
 */
#include "app/remote_command_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording_now_playing_target.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

using platform::dispatch::MainQueue;
using ::testing::ElementsAre;
using Kind = RemoteCommandAction::Kind;

class RemoteCommandControllerTest : public platform::dispatch::DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        useFreshPreferences();
        RemoteCommandController::resetForTesting();
        // The lambda captures this fixture, so each test installs its own provider after the
        // reset.
        controller().setTargetProvider([this]() -> NowPlayingTarget& { return player; });
    }
    void TearDown() override {
        RemoteCommandController::resetForTesting();
        DispatchTest::TearDown();
    }
    static RemoteCommandController& controller() { return RemoteCommandController::shared(); }
    // The assertion ends only this helper when a command is refused; the calling test goes on, and
    // its check of the recorded calls then fails too.
    void runCommand(RemoteCommandAction action) {
        ASSERT_TRUE(controller().schedule(action));
        MainQueue::runReady();
    }

    RecordingNowPlayingTarget player;
};

TEST_F(RemoteCommandControllerTest, SkipIntervalsComeFromPlainSeekBindings) {
    struct Case {
        const char* action;
        bool isMirlCommand;
        std::vector<double> intervals;
    };
    // The sign is dropped, so "seek -5 relative+exact" offers 5, and words after the flags are
    // ignored. A "fast" seek, a missing or unreadable number, or another command offers no
    // interval.
    const Case cases[] = {
        {"seek 10", false, {10}},
        {"seek -5 relative+exact", false, {5}},
        {"seek 2.5 exact extra words", false, {2.5}},
        {"seek 10 fast", false, {}},
        {"seek ten", false, {}},
        {"seek", false, {}},
        {"cycle pause", false, {}},
        {"toggle-osc", true, {}},
    };
    // Must run before the loop binds the key: 15 is the answer for an unbound key, while a binding
    // that is no plain seek gives an empty list.
    EXPECT_EQ(controller().formPreferredIntervalsValue("FORWARD"), std::vector<double>{15});
    for (const Case& c : cases) {
        player.bind("FORWARD", c.action, c.isMirlCommand);
        EXPECT_EQ(controller().formPreferredIntervalsValue("FORWARD"), c.intervals) << c.action;
    }
}

TEST_F(RemoteCommandControllerTest, WithoutBindingsCommandsRunTheBuiltInBehaviour) {
    controller().enable();
    EXPECT_EQ(controller().skipForwardIntervals(), std::vector<double>{15});
    EXPECT_EQ(controller().skipBackwardIntervals(), std::vector<double>{15});
    for (const RemoteCommandAction action :
         {RemoteCommandAction{Kind::skipForward, 15}, RemoteCommandAction{Kind::skipBackward, 15},
          RemoteCommandAction{Kind::changePlaybackRate, 1.5},
          RemoteCommandAction{Kind::changePlaybackPosition, 42}, RemoteCommandAction{Kind::play},
          RemoteCommandAction{Kind::pause}, RemoteCommandAction{Kind::togglePlayPause},
          RemoteCommandAction{Kind::stop}, RemoteCommandAction{Kind::changeRepeatMode}}) {
        runCommand(action);
    }
    // Both skips carry a positive 15; the kind supplies the direction, so skipBackward arrives as
    // -15.
    EXPECT_THAT(player.calls, ElementsAre("seekRelative 15", "seekRelative -15",
                                          "setSpeed 1.500000", "seekAbsolute 42", "resume", "pause",
                                          "togglePause", "stop", "nextLoopMode"));
}

TEST_F(RemoteCommandControllerTest, TheUsersMediaKeyBindingsWin) {
    for (const char* key : {"FORWARD", "REWIND", "PLAYONLY", "PAUSEONLY", "PLAYPAUSE", "STOP"}) {
        player.bind(key, "seek 10");
    }
    controller().enable();
    EXPECT_EQ(controller().skipForwardIntervals(), std::vector<double>{10});
    for (const Kind kind : {Kind::skipForward, Kind::skipBackward, Kind::play, Kind::pause,
                            Kind::togglePlayPause, Kind::stop}) {
        runCommand({kind, 15});
    }
    // ElementsAre matches the whole list in order, so a built-in seek or resume running beside a
    // binding would fail here.
    EXPECT_THAT(player.calls,
                ElementsAre("binding FORWARD", "binding REWIND", "binding PLAYONLY",
                            "binding PAUSEONLY", "binding PLAYPAUSE", "binding STOP"));
}

TEST_F(RemoteCommandControllerTest, CommandsRunOnALaterTurnAndOnlyWhileEnabled) {
    EXPECT_FALSE(controller().schedule({Kind::play}));
    controller().enable();
    ASSERT_TRUE(controller().schedule({Kind::play}));
    // Scheduling has only queued the action; the player is untouched until the queue runs.
    EXPECT_TRUE(player.calls.empty());
    MainQueue::runReady();
    EXPECT_THAT(player.calls, ElementsAre("resume"));
    controller().disable();
    EXPECT_FALSE(controller().schedule({Kind::play}));
}

TEST_F(RemoteCommandControllerTest, MediaKeysOffAtTheFirstEnableStayOffForTheRun) {
    // Has to precede the first enable, which reads the preference and keeps the answer; the later
    // change to true therefore has no effect.
    Preference::set(platform::defaults::Value(false), Preference::Key::useMediaKeys);
    controller().enable();
    EXPECT_FALSE(controller().isEnabled());
    Preference::set(platform::defaults::Value(true), Preference::Key::useMediaKeys);
    controller().enable();
    EXPECT_FALSE(controller().isEnabled());
}

TEST_F(RemoteCommandControllerTest, AKeyBindingChangeRestartsOnceASecondLater) {
    controller().enable();
    controller().restartAfterKeyBindingsChange();
    EXPECT_FALSE(controller().isEnabled());
    EXPECT_TRUE(controller().isWaitingToReenable());
    // The second restart at 500 ms joins the wait already running instead of extending it: still
    // off at 999 ms, on at 1000 ms rather than 1500 ms.
    clock->advance(std::chrono::milliseconds(500));
    controller().restartAfterKeyBindingsChange();
    player.bind("FORWARD", "seek 7");
    clock->advance(std::chrono::milliseconds(499));
    MainQueue::runReady();
    EXPECT_FALSE(controller().isEnabled());
    clock->advance(std::chrono::milliseconds(1));
    MainQueue::runReady();
    EXPECT_TRUE(controller().isEnabled());
    // The key was bound after both restart calls, so 7 shows that the intervals are read when
    // commands come back.
    EXPECT_EQ(controller().skipForwardIntervals(), std::vector<double>{7});
}

TEST_F(RemoteCommandControllerTest, TheKeyBindingsNotificationRestartsAndADisableCancels) {
    controller().enable();
    NotificationCenter::defaultCenter()->post(notification_names::mirlGlobalKeyBindingsChanged());
    MainQueue::runReady();
    EXPECT_TRUE(controller().isWaitingToReenable());
    controller().disable();
    // Two seconds outlast the one-second delay, so a restart that survived the disable would have
    // turned commands on by now.
    clock->advance(std::chrono::seconds(2));
    MainQueue::runReady();
    EXPECT_FALSE(controller().isEnabled());
    EXPECT_FALSE(controller().isWaitingToReenable());
}

}  // namespace
}  // namespace mirl
