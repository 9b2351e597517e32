/*
 * Checks the control bar against a real model: when rows are rebuilt, which buttons are enabled,
 * hidden or restyled, and how a drag on the seek bar reaches the model. Further tests cover the
 * parts used with it, namely the volume and speed panels, the shared popover, the selection chip
 * and the thin progress line. The bar tests change the model and then read the widgets, so they
 * also exercise the notifications between the two.
 */
#include "controls/player_controls_view.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "controls/controls_test_support.h"
#include "controls/double_slider.h"
#include "controls/liquid_bar_panels.h"
#include "controls/liquid_bar_popover.h"
#include "controls/liquid_icon_button.h"
#include "controls/persistent_progress_bar_view.h"
#include "controls/seek_slider_view.h"

namespace mirl::testing {
namespace {

using Control = ControlBarLayout::Control;

// Adds helpers for a shown bar on the fixture's model; changes a test makes to that model
// therefore reach the bar.
class PlayerControlsViewTest : public ControlsWidgetTest {
  protected:
    std::unique_ptr<PlayerControlsView> barOf(double width) {
        auto bar = std::make_unique<PlayerControlsView>(model, width);
        // Only the width is chosen here; the height was already fixed by the constructor's build.
        bar->resize(static_cast<int>(width), bar->height());
        bar->show();
        settle();
        return bar;
    }
    static int buttonCount(const PlayerControlsView& bar) {
        // The search is recursive and would count toolbar buttons too, not just those button() can
        // find.
        return static_cast<int>(bar.findChildren<LiquidIconButton*>().size());
    }
};

TEST_F(PlayerControlsViewTest, TheRowsAreRebuiltOnlyWhenTheWidthChangesTier) {
    auto bar = barOf(700);
    EXPECT_EQ(buttonCount(*bar), 10);
    // Both 640 and 1200 lie in the tier of 700, so neither builds anything and the reported width
    // stays at 700.
    EXPECT_FALSE(bar->setBarWidth(640));
    EXPECT_FALSE(bar->setBarWidth(1200));
    EXPECT_EQ(bar->buildCount(), 1);
    EXPECT_EQ(bar->barWidth(), 700);

    // The pairs sit on both sides of the limits 640, 520 and 280. Of the six steps, 639, 519, 279
    // and the final 640 change the tier, which makes five builds with the first.
    const std::vector<std::pair<double, int>> widths{{639, 7}, {520, 7}, {519, 5},
                                                     {280, 5}, {279, 2}, {640, 10}};
    int builds = 1;
    for (const auto& [width, buttons] : widths) {
        // Read before the call, because setBarWidth() overwrites the tier.
        const LiquidBarTier before = bar->tier();
        const bool rebuilt = bar->setBarWidth(width);
        EXPECT_EQ(rebuilt, before != LiquidBarTiers::forWidth(width)) << width;
        builds += rebuilt;
        settle();
        EXPECT_EQ(buttonCount(*bar), buttons) << width;
        EXPECT_EQ(bar->height(), PlayerControlsView::heightFor(bar->tier()));
    }
    EXPECT_EQ(bar->buildCount(), builds);
}

// Over the bar's own background (a dark picture below it), the played part
// of the seek bar stands out from the rest at every point along the bar, as
// much as the accessibility guidelines ask of the parts of a control.
TEST_F(PlayerControlsViewTest, TheSeekBarsPlayedPartStandsOutFromTheRest) {
    loadMedia();
    auto bar = barOf(700);
    SeekSliderView* seek = bar->seekBar();
    // Sets the seek bar directly, past the model, and renders at once, before a refresh could put
    // the model's fraction back. The black fill matters because the panel is translucent and lets
    // the picture below show through.
    const auto shot = [&](double fraction) {
        seek->setValue(fraction);
        QImage image(bar->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        bar->render(&image);
        return image;
    };
    // At 1 the whole track is played and at 0 none of it is, so the same pixel can be compared in
    // both states.
    const QImage played = shot(1);
    const QImage unplayed = shot(0);
    // The pictures are in the bar's coordinates, so the middle of the seek bar has to be mapped
    // into them.
    const QPoint start = seek->mapTo(bar.get(), QPoint(0, seek->height() / 2));
    // The samples keep away from both ends, where the knob sits in one picture or the other.
    for (const double along : {0.1, 0.5, 0.9}) {
        const QPoint at = start + QPoint(static_cast<int>(seek->width() * along), 0);
        const QColor a = played.pixelColor(at);
        const QColor b = unplayed.pixelColor(at);
        EXPECT_GE(contrastRatio(a, b), 3.0)
            << along << ": " << a.name().toStdString() << " on " << b.name().toStdString();
    }
}

TEST_F(PlayerControlsViewTest, WithoutMediaOnlyTheWindowButtonsStayEnabled) {
    auto bar = barOf(700);
    for (Control c : {Control::playPause, Control::skipBack, Control::skipForward, Control::speed,
                      Control::volume, Control::protection}) {
        EXPECT_FALSE(bar->button(c)->isEnabled()) << ControlBarLayout::name(c);
    }
    // These work without media: nothing disables subtitles and full screen, and the state built
    // for enhancedOnTop has its enabled field fixed to true.
    for (Control c : {Control::subtitles, Control::enhancedOnTop, Control::fullScreen}) {
        EXPECT_TRUE(bar->button(c)->isEnabled()) << ControlBarLayout::name(c);
    }
    EXPECT_FALSE(bar->seekBar()->isSeekEnabled());
    EXPECT_TRUE(bar->button(Control::save)->isHidden());
    // The hidden button must keep its place in the row, or the others would move when it appears.
    EXPECT_TRUE(bar->button(Control::save)->sizePolicy().retainSizeWhenHidden());

    // The bar was made before the media was loaded, so the buttons have to follow the model
    // without a rebuild.
    loadMedia();
    for (Control c : {Control::playPause, Control::skipBack, Control::speed, Control::volume}) {
        EXPECT_TRUE(bar->button(c)->isEnabled()) << ControlBarLayout::name(c);
    }
    // Volume depends on audio, not on media: the media is still loaded here, yet the button goes
    // off.
    model->setHasAudio(false);
    EXPECT_FALSE(bar->button(Control::volume)->isEnabled());
    model->setPaused(false);
    // The symbol and tool tip name what a click would do, so a playing model shows pause.
    EXPECT_EQ(bar->button(Control::playPause)->symbol(), "pause.fill");
    EXPECT_EQ(bar->button(Control::playPause)->toolTip(), "Pause");
}

TEST_F(PlayerControlsViewTest, TheRestyledButtonsFollowTheModel) {
    auto bar = barOf(700);
    model->setSaveState(StreamSaveState::saving(0.5));
    LiquidIconButton* save = bar->button(Control::save);
    // A running save makes the button both visible and selected; the selection is also reported to
    // assistive tools.
    EXPECT_FALSE(save->isHidden());
    EXPECT_EQ(save->symbol(), "stop.circle");
    EXPECT_TRUE(save->isSelectedStyle());
    EXPECT_EQ(save->accessibleDescription(), "On");

    model->setEnhancedOnTop(true);
    EXPECT_EQ(bar->button(Control::enhancedOnTop)->symbol(), "inset.filled.rectangle.on.rectangle");
    model->setHasAudio(true);
    model->setMuted(true);
    EXPECT_EQ(bar->button(Control::volume)->symbol(), "speaker.slash.fill");
    // Unmuting at zero volume must still show the slashed speaker; only a volume above zero brings
    // the waves back.
    model->setMuted(false);
    model->setVolumeValue(0);
    EXPECT_EQ(bar->button(Control::volume)->symbol(), "speaker.slash.fill");
    model->setVolumeValue(40);
    EXPECT_EQ(bar->button(Control::volume)->symbol(), "speaker.wave.2.fill");
}

TEST_F(PlayerControlsViewTest, ReleasingADragLeavesTheKnobWhereItWasDropped) {
    auto bar = barOf(700);
    loadMedia();
    model->setPosition(10);
    SeekSliderView* seek = bar->seekBar();
    // Pointer positions are given as fractions of the width, so 0.4 of it stands for the value 0.4
    // whatever size the layout chose.
    const double w = seek->width();
    press(seek, {w * 0.2, 5});
    EXPECT_TRUE(model->isScrubbing());
    drag(seek, {w * 0.4, 5});
    // Dragging moves only the knob. The model takes on a seek target at release, when 0.4 becomes
    // position 40.
    EXPECT_FALSE(model->optimisticSeekFraction().has_value());
    release(seek, {w * 0.4, 5});
    EXPECT_DOUBLE_EQ(model->optimisticSeekFraction().value(), 0.4);
    EXPECT_DOUBLE_EQ(seek->value(), 0.4);
    EXPECT_DOUBLE_EQ(model->position(), 40);

    // A stale report does not pull the knob back; an abandoned drag puts it
    // back at the model's place.
    model->synchronizePlaybackPosition(10, PlayerControlsModel::uptime());
    EXPECT_DOUBLE_EQ(seek->value(), 0.4);
    press(seek, {w * 0.9, 5});
    key(seek, Qt::Key_Escape);
    // The cancelled press was at 0.9, but the knob returns to 0.4, the model's fraction after the
    // earlier release.
    EXPECT_DOUBLE_EQ(seek->value(), 0.4);
    EXPECT_FALSE(model->isScrubbing());
}

TEST_F(PlayerControlsViewTest, TheVolumePanelAndMenuRowDriveTheModel) {
    loadMedia();
    // The panel is made without a parent, so the test owns it.
    std::unique_ptr<QWidget> panel(LiquidBarPanels::volume(model));
    auto* slider = panel->findChild<DoubleSlider*>("volumeSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->doubleValue(), 100);
    // A quarter of the slider's range becomes a volume of 25 on the model's scale, where full is
    // 100.
    slider->setValue(slider->maximum() / 4);
    EXPECT_DOUBLE_EQ(model->volume(), 25);

    model->setMuted(true);
    std::unique_ptr<QWidget> row(LiquidBarPanels::volumeMenuRow(model));
    auto* rowSlider = row->findChild<DoubleSlider*>("volumeSlider");
    auto* image = row->findChild<QLabel*>("volumeImage");
    // Muted, the slider reads zero although the model still keeps 25.
    EXPECT_EQ(rowSlider->doubleValue(), 0);
    model->setHasAudio(false);  // ignored by the model, the picture still follows
    // The slider is already at zero, so this call changes nothing; the moves to the maximum and
    // back are the real changes. The volume staying at 25 shows that neither reached the model.
    rowSlider->setValue(0);
    rowSlider->setValue(rowSlider->maximum());
    rowSlider->setValue(0);
    EXPECT_EQ(image->property("symbol").toString(), "speaker.slash.fill");
    EXPECT_DOUBLE_EQ(model->volume(), 25);
}

TEST_F(PlayerControlsViewTest, TheSpeedPanelsPresetsSetTheSpeedAndMoveTheSlider) {
    loadMedia();
    std::unique_ptr<QWidget> panel(LiquidBarPanels::speed(model));
    // Preset names count from zero: preset 1 is normal speed, preset 2 is 1.5 and preset 3 is 2.0.
    auto* one = panel->findChild<QPushButton*>("speedPreset1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text(), "1×");
    EXPECT_EQ(panel->findChild<QPushButton*>("speedPreset3")->text(), "2.0×");
    panel->findChild<QPushButton*>("speedPreset2")->click();
    EXPECT_EQ(model->speed(), 1.5);
    one->click();
    EXPECT_EQ(model->speed(), 1.0);
    // Clicking a preset must also move the label and slider of the open panel, not just the model.
    EXPECT_EQ(panel->findChild<QLabel*>("speedLabel")->text(), "1.00×");
    EXPECT_DOUBLE_EQ(panel->findChild<DoubleSlider*>("speedSlider")->doubleValue(), 1);

    model->setHasMedia(false);
    // A new panel, made once the media is gone, has to start out disabled.
    std::unique_ptr<QWidget> idle(LiquidBarPanels::speed(model));
    EXPECT_FALSE(idle->findChild<DoubleSlider*>("speedSlider")->isEnabled());
    EXPECT_FALSE(idle->findChild<QPushButton*>("speedPreset0")->isEnabled());
}

// The speed and volume buttons share one popover and rely on this: another anchor moves it over,
// the same anchor closes it. The last toggle also leaves the shared popover closed for later
// tests.
TEST_F(PlayerControlsViewTest, APopoverToggledFromItsOwnAnchorCloses) {
    QWidget host;
    auto* first = new QWidget(&host);
    auto* second = new QWidget(&host);
    host.show();
    auto& popover = LiquidBarPopover::shared();
    const auto panel = [] { return new QLabel("panel"); };
    popover.toggle(first, panel);
    EXPECT_TRUE(popover.isShown());
    popover.toggle(second, panel);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.anchor(), second);
    popover.toggle(second, panel);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PlayerControlsViewTest, TheSelectionChipIsACentredSquareOfAtMost26Points) {
    LiquidIconButton button;
    button.resize(40, 20);
    EXPECT_TRUE(button.chipRect().isEmpty());
    button.setSelectedStyle(true);
    // The side is the smallest of width, height and 26, centred. A 40 by 20 button gives 20,
    // starting at (40 - 20) / 2 = 10; a 40 by 40 button gives 26, starting at 7.
    EXPECT_EQ(button.chipRect(), QRectF(10, 0, 20, 20));
    button.resize(40, 40);
    EXPECT_EQ(button.chipRect(), QRectF(7, 7, 26, 26));
    EXPECT_EQ(button.chipAlpha(), 1.0);
    button.setSelectionEnabled(false);
    EXPECT_EQ(button.chipAlpha(), 0.45);
}

TEST_F(PlayerControlsViewTest, TheProgressLineClampsShowsWithMediaAndPassesClicks) {
    QWidget host;
    auto* line = new PersistentProgressBarView(&host);
    line->setGeometry(0, 96, 200, 4);
    host.show();
    settle();
    EXPECT_TRUE(line->isHidden());
    // The line lies over the video, so clicks have to pass through to what is below.
    EXPECT_TRUE(line->testAttribute(Qt::WA_TransparentForMouseEvents));
    line->setHasMedia(true);
    EXPECT_FALSE(line->isHidden());
    line->setFraction(1.4);
    EXPECT_EQ(line->fraction(), 1);
    line->setFraction(-0.1);
    EXPECT_EQ(line->fraction(), 0);
    settle();
    // Earlier changes have been painted by now, so the difference counts only the two calls below.
    const int before = line->paintCount();
    line->setFraction(0.5);
    settle();
    // Settling after the first call matters: Qt merges pending updates, so two calls in a row
    // would paint once even if the repeated value asked for a repaint.
    line->setFraction(0.5);
    settle();
    EXPECT_EQ(line->paintCount() - before, 1);
}

}  // namespace
}  // namespace mirl::testing
