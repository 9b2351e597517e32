/*
 * Drives a quick settings panel through its own sliders, fields, tables and menu, then checks what
 * they show and which command lines they send. The fixture builds the panel on the player of
 * FirstPlayerTest and reads the commands from the shell's transcript. Tests write player state by
 * hand, into player->info() or the playback maps, before the step that should show it. Commands
 * pile up in the transcript until it is cleared, so a test clears it before the action it wants to
 * judge.
 */
#include "controls/quick_setting_view_controller.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "controls/double_slider.h"
#include "controls/quick_setting_mappings.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using Tab = QuickSettingViewController::TabViewType;
using TrackType = PlaybackTrack::TrackType;
using Lines = std::vector<std::string>;

PlaybackTrack track(std::int64_t id, TrackType type, const std::string& codec = "subrip") {
    PlaybackTrack::Fields fields;
    fields.id = id;
    fields.type = type;
    fields.codec = codec;
    fields.title = "Track " + std::to_string(id);
    return PlaybackTrack(fields);
}

class QuickSettingTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        // Qt widgets can be created only once an application object exists, so this comes before
        // the panel.
        application();
        panel = std::make_unique<QuickSettingViewController>(*player);
        shell->transcript.clear();
    }
    void TearDown() override {
        // The panel was built on *player, so it goes before the base fixture is torn down.
        panel.reset();
        FirstPlayerTest::TearDown();
    }
    // Reading also empties the transcript, so a second call returns just the lines sent since the
    // first.
    Lines sent() {
        Lines result = shell->linesOf(0);
        shell->transcript.clear();
        return result;
    }
    // Clears the transcript after loading, so commands sent while the view is built don't count as
    // a test's own.
    void loaded() {
        panel->loadView();
        panel->resize(320, 600);
        shell->transcript.clear();
    }
    // The slider dragged with the mouse to a value and let go.
    static void dragTo(DoubleSlider* slider, double value, bool andRelease = true) {
        // Holding the slider down first makes the change part of a drag. With andRelease false it
        // stays held, so a test can look at the state in mid-drag.
        slider->setSliderDown(true);
        // The slider works in whole steps, so the value becomes its share of the range: half way
        // between minimum and maximum gives resolution / 2.
        const double span = slider->doubleMaximum() - slider->doubleMinimum();
        slider->setValue(static_cast<int>(
            std::lround((value - slider->doubleMinimum()) / span * DoubleSlider::resolution)));
        if (andRelease) slider->setSliderDown(false);
    }

    std::unique_ptr<QuickSettingViewController> panel;
};

// Requests made before loadView() leave currentTab() at video, and the later one wins: audio, then
// sub, opens on sub.
TEST_F(QuickSettingTest, ATabAskedForBeforeLoadingIsTheOneItOpensOn) {
    panel->pleaseSwitchToTab(Tab::audio);
    panel->pleaseSwitchToTab(Tab::sub);
    EXPECT_FALSE(panel->isViewLoaded());
    EXPECT_EQ(panel->currentTab(), Tab::video);
    panel->loadView();
    EXPECT_EQ(panel->currentTab(), Tab::sub);
    EXPECT_TRUE(panel->tabButton(Tab::sub)->isChecked());
    EXPECT_FALSE(panel->tabButton(Tab::video)->isChecked());
    panel->tabButton(Tab::audio)->click();
    EXPECT_EQ(panel->currentTab(), Tab::audio);
}

// Position 1 reads as 0.3x. After the release the slider stands at 1.052, the exact position for
// 0.3, and no longer at the tick.
TEST_F(QuickSettingTest, TheSpeedSliderSnapsToTicksWhileHeldThenShowsTheExactPlace) {
    loaded();
    player->info().playSpeed = 1;
    dragTo(panel->speedSlider(), 1);
    EXPECT_EQ(panel->speedField()->text(), "0.3");
    EXPECT_NEAR(panel->speedSlider()->doubleValue(),
                QuickSettingMappings::sliderPositionForSpeed(0.3), 0.001);
    EXPECT_NEAR(panel->speedSlider()->doubleValue(), 1.052, 0.001);
    EXPECT_FALSE(panel->speedResetButton()->isHidden());
    EXPECT_EQ(panel->speedIndicator()->text(), "0.3x");
    const Lines lines = sent();
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared, so further commands after it are allowed.
    EXPECT_EQ(lines.front(), "setDouble speed 0.3");

    // Stands for the player having taken the first drag's speed, so the second drag starts away
    // from 1x.
    player->info().playSpeed = 0.3;
    dragTo(panel->speedSlider(), 8.3);  // snaps to the 1x tick
    EXPECT_EQ(panel->speedField()->text(), "1");
    EXPECT_TRUE(panel->speedResetButton()->isHidden());
}

// The seventh decimal is rounded, not cut: 2.1234567 becomes 2.123457.
TEST_F(QuickSettingTest, ATypedSpeedKeepsSixDecimalsAndAnEmptyFieldMeansOne) {
    loaded();
    player->info().playSpeed = 1;
    panel->speedField()->setText("2.1234567");
    // setText() does not emit editingFinished, so the test emits it to mark the end of typing.
    emit panel->speedField()->editingFinished();
    EXPECT_EQ(panel->speedField()->text(), "2.123457");
    EXPECT_EQ(sent().front(), "setDouble speed 2.123457");
    player->info().playSpeed = 2.123457;
    panel->speedField()->setText("");
    emit panel->speedField()->editingFinished();
    EXPECT_EQ(panel->speedField()->text(), "1");
    EXPECT_TRUE(panel->speedResetButton()->isHidden());
    EXPECT_EQ(sent().front(), "setDouble speed 1.0");
}

// 0.12 is 2.4 twentieths, which rounds to 2, so the field shows 0.1 while the slider is still
// held.
TEST_F(QuickSettingTest, TheAudioDelayMovesInTwentiethsAndReachesThePlayerOnReleaseOnly) {
    loaded();
    DoubleSlider* slider = panel->audioDelaySlider();
    dragTo(slider, 0.12, false);
    EXPECT_EQ(panel->audioDelayField()->text(), "0.1");
    EXPECT_EQ(panel->audioDelayIndicator()->text(), "0.1s");
    EXPECT_TRUE(sent().empty());
    slider->setSliderDown(false);
    EXPECT_EQ(sent(), (Lines{"setDouble audio-delay 0.1"}));

    // The slider isn't held here, so the field changes but no release follows and nothing is sent.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // a key press
    EXPECT_NE(panel->audioDelayField()->text(), "0.1");
    EXPECT_TRUE(sent().empty());
}

// Positions 1 and -1 mean twice and half the size. The way back is checked near the low end, where
// a player's scale of 0.05 puts the slider at -9.
TEST_F(QuickSettingTest, TheSubtitleScaleSliderSetsScalesAndShowsThePlayersScale) {
    loaded();
    dragTo(panel->subScaleSlider(), 1);
    dragTo(panel->subScaleSlider(), -1);
    EXPECT_EQ(sent(), (Lines{"setDouble sub-scale 2.0", "setDouble sub-scale 0.5"}));
    playback->doubles["sub-scale"] = 0.05;
    panel->switchToTab(Tab::sub);
    EXPECT_NEAR(panel->subScaleSlider()->doubleValue(), -9, 0.001);
}

// With no audio tracks the table holds just the None row, and aid 0 puts the mark on it.
TEST_F(QuickSettingTest, TheNoneRowSelectsNoTrackAndLeavesNoRowSelected) {
    loaded();
    player->info().aid.set(std::int64_t{0});
    panel->switchToTab(Tab::audio);
    QTableWidget* audio = panel->table(TrackType::audio);
    ASSERT_EQ(audio->rowCount(), 1);
    EXPECT_EQ(audio->item(0, 0)->text(), "\u25CF");
    EXPECT_EQ(audio->item(0, 1)->text(), "<None>");
    shell->transcript.clear();
    audio->selectRow(0);
    const Lines lines = sent();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "setInt aid 0");
    EXPECT_TRUE(audio->selectionModel()->selectedRows().isEmpty());
}

// Row 0 is the None row, so two tracks make three rows and row 2 is the second track, id 5.
TEST_F(QuickSettingTest, ASecondaryRowSelectsTheSecondarySubtitleAndAStaleRowNothing) {
    loaded();
    player->info().subTracks.set(
        std::vector<PlaybackTrack>{track(3, TrackType::sub), track(5, TrackType::sub)});
    panel->switchToTab(Tab::sub);
    QTableWidget* secondary = panel->table(TrackType::secondSub);
    ASSERT_EQ(secondary->rowCount(), 3);
    shell->transcript.clear();
    secondary->selectRow(2);
    const Lines lines = sent();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "setInt secondary-sid 5");

    // The list shrank after the table was drawn: the old row selects nothing.
    player->info().subTracks.set(std::vector<PlaybackTrack>{});
    secondary->selectRow(2);
    // Other commands may appear here; a line naming secondary-sid is what would fail.
    for (const auto& line : sent())
        EXPECT_EQ(line.find("secondary-sid"), std::string::npos) << line;
}

// subrip comes last, so the controls must also come back on after being disabled. From the second
// pass on the subtitle tab is already open, and switchToTab() has to refresh it even then.
TEST_F(QuickSettingTest, AnAssOrBitmapSubtitleDisablesTheStyleControls) {
    loaded();
    for (const auto& [codec, enabled] :
         {std::pair{"ass", false}, std::pair{"hdmv_pgs_subtitle", false},
          std::pair{"subrip", true}}) {
        player->info().subTracks.set(std::vector<PlaybackTrack>{track(1, TrackType::sub, codec)});
        player->info().sid.set(std::int64_t{1});
        panel->switchToTab(Tab::sub);
        for (QWidget* control : panel->styleControls())
            EXPECT_EQ(control->isEnabled(), enabled) << codec;
    }
}

TEST_F(QuickSettingTest, TheSubtitleMenuWithNothingToOfferSaysSo) {
    loaded();
    // The test owns the returned menu and deletes it.
    std::unique_ptr<QMenu> menu(panel->buildSubChooseMenu(true));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "No subtitles loaded");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "No external subtitles found");
    EXPECT_FALSE(actions[2]->isEnabled());
}

TEST_F(QuickSettingTest, TheSecondarySegmentShowsTheSecondaryValues) {
    loaded();
    playback->doubles["sub-delay"] = 1.5;
    playback->doubles["secondary-sub-delay"] = -2;
    playback->ints["sub-pos"] = 90;
    playback->ints["secondary-sub-pos"] = 20;
    // The primary values are shown first, so the click has to replace 90 by 20.
    panel->switchToTab(Tab::sub);
    EXPECT_EQ(panel->subPosSlider()->value(), 90);
    panel->secondarySegment()->click();
    EXPECT_EQ(panel->subPosSlider()->value(), 20);
    EXPECT_NEAR(panel->subDelaySlider()->doubleValue(), -2, 0.001);
    // Placing the sliders from the player's values must not come back as commands.
    EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace mirl::testing
