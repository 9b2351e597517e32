/*
 * Drives a real PlaySlider attached to a test player. Drags of the main knob are judged by the
 * commands the shell's transcript records, drags of a loop knob by its value, its position and the
 * number of notifications, and scrolling by the value staying put.
 */
#include "controls/play_slider.h"

#include <QMouseEvent>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class PlaySliderTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        // Qt widgets need an application object, so this comes before the slider is made.
        application();
        slider = std::make_unique<PlaySlider>();
        slider->resize(207, 20);  // a bar of 203 points from x 2
        slider->setPlayer(player);
        // Drops what the setup itself recorded, so a test sees its own commands only.
        shell->transcript.clear();
    }
    // Reading also clears the transcript, so each call returns just the lines since the previous
    // one.
    std::vector<std::string> sent() {
        auto result = shell->linesOf(0);
        shell->transcript.clear();
        return result;
    }
    static void mouse(QWidget* w, QEvent::Type type, QPointF at) {
        // A release reports no buttons held, since Qt leaves the released button out of that set.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    std::unique_ptr<PlaySlider> slider;
};

TEST_F(PlaySliderTest, DraggingWhilePlayingPausesAndResumesWhilePausedStaysPaused) {
    player->info().setState(PlayerState::playing);
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_EQ(sent(), (std::vector<std::string>{"setFlag pause true", "setFlag pause false"}));

    player->info().setState(PlayerState::paused);
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    // Only a resume is ruled out; a repeated pause command would be accepted.
    for (const auto& line : sent()) EXPECT_NE(line, "setFlag pause false");
}

TEST_F(PlaySliderTest, TheKnobAndALoopKnobDraggedPastTheEnd) {
    slider->setDoubleValue(50);
    EXPECT_EQ(slider->knobRect().x(), 102);
    EXPECT_EQ(slider->knobRect().width(), 3);

    PlaySliderLoopKnob& a = slider->abLoopA();
    a.setDoubleValue(20);
    a.show();
    int posts = 0;
    auto token = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlPlaySliderLoopKnobChanged(),
        [&](const Notification&) { ++posts; });
    // The marker starts at 2 + 200 × 20 / 100 = 42, so this press is at 43 on the slider, clear of
    // the main knob at 102.
    mouse(&a, QEvent::MouseButtonPress, {1, 5});
    // Positions are relative to the marker, which moves along: this is 142 on the slider, a step
    // of 99, and takes the marker to 141.
    mouse(&a, QEvent::MouseMove, {100, 5});
    // Now 1041 on the slider, far past the end, so the marker stops at 202 with the value 100.
    mouse(&a, QEvent::MouseMove, {900, 5});
    mouse(&a, QEvent::MouseButtonRelease, {900, 5});
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(a.doubleValue(), 100);
    EXPECT_EQ(a.x(), 202);
}

TEST_F(PlaySliderTest, ScrollingIsDroppedWhileSwitchedOff) {
    setPreference(Preference::Key::disablePlaySliderScrolling, true);
    slider->setDoubleValue(50);
    QWheelEvent wheel({10, 10}, slider->mapToGlobal(QPoint(10, 10)), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(slider->doubleValue(), 50);
}

}  // namespace
}  // namespace mirl::testing
