// The small views of the legacy controls: time label, marquee, message
// progress bar, folding section and toolbar buttons.
#include <QMenu>
#include <QPushButton>

#include "controls/collapse_view.h"
#include "controls/controls_test_support.h"
#include "controls/duration_display_text_field.h"
#include "controls/fixed_progress_bar.h"
#include "controls/osc_toolbar_button.h"
#include "controls/scrolling_text_field.h"
#include "player/duration_display_precision.h"

namespace mirl::testing {
namespace {

// The display precision is shared by the whole process, so it is reset on both sides of every
// test. Otherwise the value chosen in one test would show up in the next.
class SmallControlViewsTest : public ControlsWidgetTest {
  protected:
    void SetUp() override {
        ControlsWidgetTest::SetUp();
        DurationDisplayPrecision::resetForTesting();
    }
    void TearDown() override {
        // The reset comes before the base tear-down, mirroring SetUp, so it runs while the base
        // fixture is still in place.
        DurationDisplayPrecision::resetForTesting();
        ControlsWidgetTest::TearDown();
    }
};

TEST_F(SmallControlViewsTest, ARemainingLabelSwitchesToTheDurationAndRemembersIt) {
    DurationDisplayTextField label;
    // The three times agree with each other: 3725 s in total, 60 s played, 3725 - 60 = 3665 s
    // left.
    label.updateText(VideoTime(3725), VideoTime(60), VideoTime(3665));
    label.setMode(DurationDisplayTextField::DisplayMode::remaining);
    EXPECT_EQ(label.text().toStdString(),
              "-" + VideoTime(3665).stringRepresentationWithPrecision(0));
    // Each press flips the label and stores the choice: the first leaves showRemainingTime false,
    // the second sets it to true again.
    press(&label, {2, 2});
    EXPECT_EQ(label.mode(), DurationDisplayTextField::DisplayMode::duration);
    EXPECT_FALSE(Preference::boolValue(Preference::Key::showRemainingTime));
    press(&label, {2, 2});
    EXPECT_TRUE(Preference::boolValue(Preference::Key::showRemainingTime));

    // A label in the current mode is not part of that toggle, so a press leaves it unchanged.
    DurationDisplayTextField current;
    current.setMode(DurationDisplayTextField::DisplayMode::current);
    press(&current, {2, 2});
    EXPECT_EQ(current.mode(), DurationDisplayTextField::DisplayMode::current);
}

TEST_F(SmallControlViewsTest, ChoosingAPrecisionPersistsItAndChecksItsItem) {
    DurationDisplayTextField label;
    std::unique_ptr<QMenu> menu(label.buildPrecisionMenu());
    // Entry 0 is disabled and cannot be chosen; the precisions follow it, so entry 3 stands for
    // precision 3 - 1 = 2, that is two decimals.
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    menu->actions()[3]->trigger();  // 10 ms
    EXPECT_EQ(DurationDisplayPrecision::value(), 2);
    EXPECT_EQ(Preference::integer(Preference::Key::timeDisplayPrecision), 2);
    // The menu is built again because the check mark is expected to come from the stored
    // precision, not from the click on the first menu.
    std::unique_ptr<QMenu> again(label.buildPrecisionMenu());
    EXPECT_TRUE(again->actions()[3]->isChecked());
    EXPECT_FALSE(again->actions()[1]->isChecked());
}

TEST_F(SmallControlViewsTest, AMarqueeRunsOnePassAndNeverWithAnimationsOff) {
    ScrollingTextField field;
    // At 40 pixels the long title below overflows, which both the tooltip and the scrolling depend
    // on.
    field.resize(40, 20);
    field.startScrolling();  // empty: never scrolls
    EXPECT_EQ(field.state(), ScrollingTextField::State::idle);

    field.setText("A rather long title that does not fit");
    EXPECT_FALSE(field.toolTip().isEmpty());
    field.startScrolling();
    EXPECT_EQ(field.state(), ScrollingTextField::State::scroll);
    int ticks = 0;
    // The cap on ticks turns a marquee that never stops into a failed expectation instead of a
    // hanging test.
    while (field.state() == ScrollingTextField::State::scroll && ticks < 100000) {
        field.moveText();
        ++ticks;
    }
    // A pass lasts one tick more than the whole pixels of the appended copy: a width of 250.6
    // gives 250 + 1 = 251 ticks.
    EXPECT_EQ(ticks, static_cast<int>(field.appendedStringCopyWidth()) + 1);
    EXPECT_EQ(field.drawX(), 0);

    // The text is still the long one, so staying idle here is due to the preference and not to a
    // text that fits.
    Preference::set(platform::defaults::Value(true), Preference::Key::disableAnimations);
    field.startScrolling();
    EXPECT_EQ(field.state(), ScrollingTextField::State::idle);
    EXPECT_EQ(field.drawX(), 0);

    field.setText("ok");
    field.resize(200, 20);
    EXPECT_TRUE(field.toolTip().isEmpty());
}

TEST_F(SmallControlViewsTest, TheMessageProgressBarFillsItsFractionBetweenThePadding) {
    FixedProgressBar bar;
    bar.resize(200, 16);
    bar.setDoubleValue(0);
    EXPECT_EQ(bar.filledRect().width(), 0);
    bar.setDoubleValue(1);
    // The full bar uses the whole width and is 8 high in a widget of 16, which leaves (16 - 8) / 2
    // = 4 above and below.
    EXPECT_EQ(bar.filledRect(), QRectF(0, 4, 200, 8));
}

TEST_F(SmallControlViewsTest, AFoldingSectionTogglesAndKeepsTheButtonsOwnAction) {
    auto* trigger = new QPushButton("More");
    trigger->setCheckable(true);
    int clicks = 0;
    // Connected before the view receives the button, so the count shows that the view's own click
    // handling leaves earlier connections working.
    QObject::connect(trigger, &QPushButton::clicked, [&] { ++clicks; });
    auto* content = new QWidget;
    CollapseView view(trigger, content);
    view.show();
    EXPECT_TRUE(view.isFolded());
    // isHidden reports the widget's own hidden state, whatever the visibility of its parents.
    EXPECT_TRUE(content->isHidden());
    trigger->click();
    EXPECT_FALSE(view.isFolded());
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SmallControlViewsTest, ToolbarButtonsAreSizedAndTaggedByType) {
    QPushButton full, reduced, plain;
    OSCToolbarButton::setStyle(full, preference::ToolBarButton::fullScreen, false);
    OSCToolbarButton::setStyle(reduced, preference::ToolBarButton::subTrack, true);
    EXPECT_EQ(full.size(), QSize(24, 24));
    EXPECT_EQ(reduced.size(), QSize(20, 24));
    EXPECT_EQ(OSCToolbarButton::tag(full), 2);
    EXPECT_EQ(OSCToolbarButton::tag(reduced), 4);
    // The button has no icon yet, so there is no picture to drag and the result is empty.
    EXPECT_FALSE(
        OSCToolbarButton::buildDragItem(plain, preference::ToolBarButton::settings).has_value());

    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    plain.setIcon(QIcon(picture));
    const auto item = OSCToolbarButton::buildDragItem(plain, preference::ToolBarButton::settings);
    ASSERT_TRUE(item.has_value());
    // The 16 by 16 picture sits where centring in a 24 by 24 box puts it: (24 - 16) / 2 = 4 on
    // both axes.
    EXPECT_EQ(item->frame, QRectF(4, 4, 16, 16));
}

}  // namespace
}  // namespace mirl::testing
