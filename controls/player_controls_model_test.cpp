/*
 * Checks the model against a player whose outgoing commands are recorded as text lines, so a test
 * can compare both the model's values and what was sent. sent() returns those lines and empties
 * the record, which makes a check cover just the steps since the one before it. Tests on scrubbing
 * pass the time as a number; tests on labels, refreshes and callbacks look at the model alone.
 */
#include "controls/player_controls_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using Lines = std::vector<std::string>;

class PlayerControlsModelTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        // The base set-up may already have sent commands; without this they would show up in the
        // first sent().
        shell->transcript.clear();
    }
    Lines sent() {
        Lines result = shell->linesOf(0);
        shell->transcript.clear();
        return result;
    }
    // A model whose media is loaded, with a duration and audio.
    std::unique_ptr<PlayerControlsModel> loadedModel(double duration = 100) {
        auto model = std::make_unique<PlayerControlsModel>(player);
        model->setHasMedia(true);
        model->setHasAudio(true);
        model->setDuration(duration);
        return model;
    }
};

TEST_F(PlayerControlsModelTest, AFreshModelReadsItsStartValuesFromThePreferences) {
    // 0 and -20 fall below the floor and give 1; 250 is kept. incognitoMode is switched by the
    // same number, so both its values are covered.
    for (std::int64_t stored : {0, -20, 250}) {
        Preference::set(platform::defaults::Value(stored), Preference::Key::maxVolume);
        setPreference(Preference::Key::incognitoMode, stored > 0);
        // Built inside the loop because the preferences are read in the constructor.
        PlayerControlsModel model(player);
        EXPECT_EQ(model.maxVolume(), stored > 0 ? 250 : 1);
        EXPECT_EQ(model.privacyOn(), stored > 0);
        EXPECT_TRUE(model.paused());
        EXPECT_EQ(model.volume(), 100);
        EXPECT_EQ(model.speed(), 1);
        EXPECT_FALSE(model.hasMedia());
        EXPECT_EQ(model.saveState(),
                  StreamSaveState::unavailable(StreamSaveUnavailableReason::noMediaLoaded));
        EXPECT_EQ(model.mediaProtectionControlState(), MediaProtectionControlState::unavailable());
        EXPECT_EQ(model.playPauseTitle(), "Play");
        EXPECT_EQ(model.playPauseIcon(), "play.fill");
    }
}

TEST_F(PlayerControlsModelTest, TogglePlayNeedsMediaAndAPlayerAndFollowsThePlayersState) {
    // One lacks media and the other a player; either makes togglePlay return before it touches
    // paused.
    PlayerControlsModel noMedia(player);
    noMedia.togglePlay();
    PlayerControlsModel gone(nullptr);
    gone.setHasMedia(true);
    gone.togglePlay();
    EXPECT_TRUE(noMedia.paused());
    EXPECT_TRUE(gone.paused());
    EXPECT_TRUE(sent().empty());

    auto model = loadedModel();
    // These three stand for not playing: togglePlay resumes in each.
    for (PlayerState state : {PlayerState::paused, PlayerState::loading, PlayerState::loaded}) {
        player->info().setState(state);
        // Set back each time, as the turn before left the model unpaused and the check below would
        // pass without a toggle.
        model->setPaused(true);
        model->togglePlay();
        EXPECT_FALSE(model->paused());
        EXPECT_EQ(sent(), (Lines{"setFlag pause false"}));
    }
    player->info().setState(PlayerState::playing);
    model->togglePlay();
    EXPECT_TRUE(model->paused());
    EXPECT_EQ(sent(), (Lines{"setFlag pause true"}));
}

TEST_F(PlayerControlsModelTest, SetVolumeClampsAndMutesAtZero) {
    // Must be stored before the model is built, since the constructor reads it.
    Preference::set(platform::defaults::Value(std::int64_t{150}), Preference::Key::maxVolume);
    auto model = loadedModel();
    model->setVolume(-5);
    EXPECT_EQ(model->volume(), 0);
    EXPECT_TRUE(model->muted());
    EXPECT_EQ(sent(), (Lines{"setDouble volume 0.0", "setFlag mute true"}));

    model->setVolume(400);
    EXPECT_EQ(model->volume(), 150);
    EXPECT_FALSE(model->muted());
    // The model sends no unmute of its own: both lines come from the one setVolume call on the
    // player, the unmute ahead of the volume.
    EXPECT_EQ(sent(), (Lines{"setFlag mute false", "setDouble volume 150.0"}));

    model->setHasAudio(false);
    // Without audio setVolume returns at once, so 150 stays and nothing is sent.
    model->setVolume(30);
    EXPECT_EQ(model->volume(), 150);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PlayerControlsModelTest, ADurationArrivingLaterMovesThePositionToTheSeekTarget) {
    PlayerControlsModel model(player);
    model.setOptimisticSeekFraction(0.25);
    int refreshes = 0;
    auto label = std::make_shared<int>();
    model.registerTimeLabel(label, [&] { ++refreshes; });
    // Registering already ran the refresh once; only later ones are counted.
    refreshes = 0;
    model.setDuration(120);
    // 0.25 of 120. The time label runs twice, once for the position set inside setDuration and
    // once for the duration itself.
    EXPECT_EQ(model.position(), 30);
    EXPECT_EQ(refreshes, 2);
    model.setPosition(7);
    // The target 0.25 is still stored, but a duration of 0 must not turn the position into 0.
    model.setDuration(0);
    EXPECT_EQ(model.position(), 7);
}

TEST_F(PlayerControlsModelTest, OnlyTheSevenVisibleValuesRefreshTheRegisteredViews) {
    PlayerControlsModel model(player);
    int refreshes = 0;
    auto button = std::make_shared<int>();
    model.registerPlayPauseButton(button, [&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    // These five setters notify observers only, so the count stays at the 1 from registration.
    model.setVolumeValue(3);
    model.setSpeedValue(2);
    model.setTitle("x");
    model.setMuted(true);
    model.setMediaProtectionControlState(MediaProtectionControlState::encrypt());
    EXPECT_EQ(refreshes, 1);
    model.setPaused(false);
    model.setPosition(1);
    model.setOnTop(true);
    model.setEnhancedOnTop(true);
    model.setHasMedia(true);
    model.setSaveState(StreamSaveState::ready());
    // 1 from registration and 1 for each of the six setters above; the seventh value, the
    // duration, is counted in the test before this one.
    EXPECT_EQ(refreshes, 7);

    // The model holds only a weak handle, so this ends the view and the next push drops its entry.
    button.reset();
    model.setPaused(true);
    EXPECT_EQ(refreshes, 7);
}

TEST_F(PlayerControlsModelTest, RegisteringAStyledButtonAgainReplacesItsRestyle) {
    PlayerControlsModel model(player);
    auto button = std::make_shared<int>();
    std::vector<std::string> applied;
    model.registerStyledButton(button, [&] { applied.push_back("first"); });
    model.registerStyledButton(button, [&] { applied.push_back("second"); });
    model.refreshStyledButtons();
    // Each registration runs its own restyle once; the refresh then finds only the second.
    EXPECT_EQ(applied, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(PlayerControlsModelTest, TimeStringRoundsHalvesAwayAndSwitchesToHoursAtAnHour) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The edges: -0.4 is refused as negative while 0.49 rounds down to 0, 3599.5 rounds up to a
    // full hour, and 1e19 lies above 2^63, about 9.22e18.
    const std::vector<std::pair<double, std::string>> cases{
        {nan, "00:00"},    {inf, "00:00"},      {-1, "00:00"},       {-0.4, "00:00"},
        {-0.0, "00:00"},   {0.49, "00:00"},     {0.5, "00:01"},      {59, "00:59"},
        {59.5, "01:00"},   {3599.4, "59:59"},   {3599.5, "1:00:00"}, {3600, "1:00:00"},
        {3725, "1:02:05"}, {36000, "10:00:00"}, {1e19, "00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(PlayerControlsModel::timeString(seconds), text) << seconds;
    }
}

TEST_F(PlayerControlsModelTest, TheTimeLabelShowsDashesForWhatIsNotKnown) {
    PlayerControlsModel model(player);
    EXPECT_EQ(model.timeLabel(), "--:-- / --:--");
    model.setHasMedia(true);
    model.setPosition(75);
    EXPECT_EQ(model.timeLabel(), "01:15 / --:--");
    model.setDuration(3725);
    EXPECT_EQ(model.timeLabel(), "01:15 / 1:02:05");
}

TEST_F(PlayerControlsModelTest, TheRemainingTimeTakesTheDurationsPlaceOnceItIsKnown) {
    PlayerControlsModel model(player);
    model.setHasMedia(true);
    model.setShowsRemainingTime(true);
    model.setPosition(75);
    EXPECT_EQ(model.timeLabel(), "01:15 / --:--");
    model.setDuration(3725);
    // 3725 - 75 = 3650, which is 1 h, 0 min and 50 s.
    EXPECT_EQ(model.timeLabel(), "01:15 / -1:00:50");
    // Past the end (a duration reported short) nothing is left.
    model.setPosition(4000);
    EXPECT_EQ(model.timeLabel(), "1:06:40 / -00:00");
    model.setShowsRemainingTime(false);
    EXPECT_EQ(model.timeLabel(), "1:06:40 / 1:02:05");
}

TEST_F(PlayerControlsModelTest, ProgressTextsRoundAndClampTheirPercentage) {
    PlayerControlsModel model(player);
    // 99.6 rounds to 100, so the text can reach 100% before the save is done.
    model.setSaveState(StreamSaveState::saving(0.996));
    EXPECT_EQ(model.saveControlTitle(), "Saving — 100% (click to cancel)");
    model.setSaveState(StreamSaveState::saving(1.3));
    EXPECT_EQ(model.saveControlTitle(), "Saving — 100% (click to cancel)");
    model.setSaveState(StreamSaveState::saving(-0.5));
    EXPECT_EQ(model.saveControlTitle(), "Saving — 0% (click to cancel)");
    EXPECT_EQ(model.saveControlIcon(), "stop.circle");
    EXPECT_TRUE(model.isSaveControlVisible());

    model.setMediaProtectionControlState(MediaProtectionControlState::encrypting(1.3));
    EXPECT_EQ(model.mediaProtectionControlTitle(), "Encrypting Current Video — 100%");
    EXPECT_EQ(model.mediaProtectionControlIcon(), "hourglass");
    model.setMediaProtectionControlState(MediaProtectionControlState::restoring(0.254));
    EXPECT_EQ(model.mediaProtectionControlTitle(), "Restoring Video — 25%");
    model.setMediaProtectionControlState(MediaProtectionControlState::restore());
    EXPECT_EQ(model.mediaProtectionControlTitle(), "Restore Video");
    EXPECT_EQ(model.mediaProtectionControlIcon(), "lock.fill");
}

TEST_F(PlayerControlsModelTest, ActionsReachOnlyTheirCallbackInTheRightState) {
    PlayerControlsModel model(player);
    std::vector<std::string> calls;
    model.onEncryptCurrentMedia = [&] { calls.push_back("encrypt"); };
    model.onRestoreCurrentMedia = [&] { calls.push_back("restore"); };
    model.onSaveCurrentMedia = [&] { calls.push_back("save"); };
    // Five states, two calls: the busy ones and unavailable must leave the list untouched.
    for (auto state :
         {MediaProtectionControlState::encrypting(0.5), MediaProtectionControlState::restoring(0.5),
          MediaProtectionControlState::unavailable(), MediaProtectionControlState::encrypt(),
          MediaProtectionControlState::restore()}) {
        model.setMediaProtectionControlState(state);
        model.performMediaProtectionAction();
    }
    model.performSaveAction();
    model.toggleFullScreen();  // not installed: nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"encrypt", "restore", "save"}));
}

TEST_F(PlayerControlsModelTest, SpeedAndSkipNeedMedia) {
    PlayerControlsModel model(player);
    model.setSpeed(1.5);
    model.skip(10);
    EXPECT_EQ(model.speed(), 1);
    EXPECT_TRUE(sent().empty());

    model.setHasMedia(true);
    model.setSpeed(1.5);
    EXPECT_EQ(model.speed(), 1.5);
    EXPECT_FALSE(sent().empty());
}

TEST_F(PlayerControlsModelTest, ReportedPositionsPassTheScrubState) {
    auto model = loadedModel(0);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0}) {
        model->synchronizePlaybackPosition(bad, 0);
    }
    EXPECT_EQ(model->position(), 0);
    model->synchronizePlaybackPosition(12, 0);  // duration 0, nothing pending
    EXPECT_EQ(model->position(), 12);

    model->setDuration(100);
    // The clamp to 1 serves the scrub check only; the position keeps 150.
    model->synchronizePlaybackPosition(150, 0);  // beyond the end: shown as reported
    EXPECT_EQ(model->position(), 150);

    model->setPosition(20);
    EXPECT_EQ(model->beginScrubbing(), 0.2);
    // Holds reports back until 102. With a duration of 100 the target shows at once as position
    // 50.
    model->commitScrubbing(0.5, 100);
    EXPECT_EQ(model->optimisticSeekFraction(), 0.5);
    EXPECT_EQ(model->position(), 50);
    // 0.2 is still the old place, short of 0.495, so the report is dropped.
    model->synchronizePlaybackPosition(20, 100.5);
    EXPECT_EQ(model->position(), 50);
    // 0.497 lies within 0.005 of the target, before the expiry; the position becomes the reported
    // 49.7, not the 50 asked for.
    model->synchronizePlaybackPosition(49.7, 101);
    EXPECT_EQ(model->position(), 49.7);
    EXPECT_FALSE(model->optimisticSeekFraction().has_value());
}

TEST_F(PlayerControlsModelTest, CommitClampsAndSeeksExactly) {
    auto model = loadedModel();
    // No begin is needed: a commit alone still shows and sends its target, though it records no
    // pending seek.
    model->commitScrubbing(1.7, 0);
    EXPECT_EQ(model->optimisticSeekFraction(), 1.0);
    model->commitScrubbing(-0.2, 0);
    EXPECT_EQ(model->optimisticSeekFraction(), 0.0);
    // Both commits are in the record, as sent() was not called between them. Fractions 1 and 0 go
    // out as percent.
    EXPECT_EQ(sent(), (Lines{"command seek 100.0 absolute-percent+exact",
                             "command seek 0.0 absolute-percent+exact"}));

    model->beginScrubbing();
    EXPECT_TRUE(model->isScrubbing());
    model->cancelScrubbing();
    EXPECT_EQ(model->scrubState(), PlaybackScrubState{});
    EXPECT_FALSE(model->optimisticSeekFraction().has_value());
}

TEST_F(PlayerControlsModelTest, TheOrdinaryPinLabelSaysWhenTheEnhancedPinLocksIt) {
    PlayerControlsModel model(player);
    EXPECT_EQ(model.ordinaryOnTopLabel(), "Keep Window on Top");
    model.setOnTop(true);
    EXPECT_EQ(model.ordinaryOnTopLabel(), "Disable Always on Top");
    // The enhanced pin decides label and lock whatever the ordinary one holds, and with onTop
    // false it alone makes effectiveOnTop true.
    for (bool onTop : {true, false}) {
        model.setOnTop(onTop);
        model.setEnhancedOnTop(true);
        EXPECT_EQ(model.ordinaryOnTopLabel(), "Always on Top Across Desktops is on");
        EXPECT_FALSE(model.isOrdinaryPinEnabled());
        EXPECT_TRUE(model.effectiveOnTop());
    }
}

}  // namespace
}  // namespace mirl::testing
