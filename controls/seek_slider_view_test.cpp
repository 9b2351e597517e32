/*
 * Sends mouse, key, window and accessibility input to a seek bar inside a shown host window and
 * checks its value, repaints and pixels. The fixture's callbacks write "began", "cancel" and
 * "commit" with the fraction into calls, so comparing that list checks order and number at once.
 * onValueChanged is left unset, so plain value changes leave no entry. The view is 200 wide, which
 * makes x / 200 the expected fraction.
 */
#include "controls/seek_slider_view.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <string>
#include <vector>

#include "controls/controls_test_support.h"

namespace mirl::testing {
namespace {

class SeekSliderViewTest : public ControlsWidgetTest {
  protected:
    void SetUp() override {
        ControlsWidgetTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(240, 40);
        // Owned by the host as its parent, so host.reset() deletes it and this pointer must not be
        // used afterwards.
        view = new SeekSliderView(host.get());
        view->setGeometry(20, 10, 200, 22);
        // Seeking is off in a new view, and presses would be ignored.
        view->setSeekEnabled(true);
        view->onEditingBegan = [this] { calls.push_back("began"); };
        view->onCancel = [this] { calls.push_back("cancel"); };
        view->onCommit = [this](double f) { calls.push_back("commit " + std::to_string(f)); };
        host->show();
        settle();
    }
    void TearDown() override {
        host.reset();
        ControlsWidgetTest::TearDown();
    }

    std::unique_ptr<QWidget> host;
    SeekSliderView* view = nullptr;
    std::vector<std::string> calls;
};

// 50 / 200 is 0.25, -30 and 260 are clamped to 0 and 1, and the release at 150 commits 0.75.
TEST_F(SeekSliderViewTest, ADragThatLeavesTheViewKeepsUpdatingAndCommitsOnRelease) {
    press(view, {50, 11});
    EXPECT_DOUBLE_EQ(view->value(), 0.25);
    drag(view, {-30, 11});
    EXPECT_EQ(view->value(), 0);
    drag(view, {260, 11});
    EXPECT_EQ(view->value(), 1);
    release(view, {150, 11});
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "commit 0.750000"}));
    EXPECT_FALSE(view->isTrackingMouse());
}

TEST_F(SeekSliderViewTest, EscapeHideDeactivationMovingAndDisablingCancelADrag) {
    const std::vector<std::pair<std::string, std::function<void()>>> endings{
        {"escape", [this] { key(view, Qt::Key_Escape); }},
        {"window resigns",
         [this] {
             // Sent to the host and not to the view, so it arrives through the view's event
             // filter.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(host.get(), &deactivate);
         }},
        {"hidden", [this] { view->hide(); }},
        {"moved to another window", [this] { view->setParent(nullptr); }},
        {"disabled", [this] { view->setSeekEnabled(false); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        // Undoes the previous ending, which may have hidden, detached or disabled the view. The
        // detaching entry must not be the last one: only a view back under the host is deleted
        // with it.
        view->setParent(host.get());
        view->setGeometry(20, 10, 200, 22);
        view->show();
        view->setSeekEnabled(true);
        calls.clear();
        press(view, {100, 11});
        end();
        // A release after the cancel must add neither a commit nor a second cancel.
        release(view, {150, 11});
        EXPECT_EQ(calls, (std::vector<std::string>{"began", "cancel"}));
        EXPECT_FALSE(view->isTrackingMouse());
    }
}

TEST_F(SeekSliderViewTest, AKeyPressIsABeginChangeAndCommitAtOnce) {
    // 0.995 plus a step of 0.01 is 1.005, which is clamped to 1.
    view->setValue(0.995);
    EXPECT_TRUE(key(view, Qt::Key_Right));
    EXPECT_EQ(view->value(), 1);
    EXPECT_TRUE(key(view, Qt::Key_Home));
    EXPECT_TRUE(key(view, Qt::Key_Up));
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "commit 1.000000", "began",
                                               "commit 0.000000", "began", "commit 0.010000"}));
    EXPECT_FALSE(view->isTrackingMouse());

    calls.clear();
    view->setSeekEnabled(false);
    // With seeking off the view hands the key to QWidget, which doesn't accept it.
    EXPECT_FALSE(key(view, Qt::Key_Left));
    press(view, {100, 11});
    EXPECT_TRUE(calls.empty());
}

TEST_F(SeekSliderViewTest, RepaintsOnlyWhenWhatItShowsChanges) {
    // update() only queues a repaint, so settle() has to run before the count is read again.
    const auto paintsAfter = [this](const std::function<void()>& change) {
        const int before = view->paintCount();
        change();
        settle();
        return view->paintCount() - before;
    };
    // 1.3 is stored as 1, so neither a second 1.3 nor a plain 1 repaints.
    EXPECT_EQ(paintsAfter([this] { view->setValue(1.3); }), 1);
    EXPECT_EQ(view->value(), 1);
    EXPECT_EQ(paintsAfter([this] { view->setValue(1.3); }), 0);
    EXPECT_EQ(paintsAfter([this] { view->setValue(1); }), 0);
    EXPECT_EQ(paintsAfter([this] { view->setSeekEnabled(true); }), 0);
    EXPECT_EQ(paintsAfter([this] { view->setSeekEnabled(false); }), 1);
    EXPECT_EQ(paintsAfter([this] {
                  QEnterEvent enter({5, 5}, {5, 5}, {5, 5});
                  QApplication::sendEvent(view, &enter);
              }),
              1);
    EXPECT_TRUE(view->isHovering());
}

TEST_F(SeekSliderViewTest, AHalfWayKnobIsDrawnAtTheMiddle) {
    view->setValue(0.5);
    const QImage image = view->grab().toImage();
    // The knob is filled with the gradient's green end; the track beside it
    // is a blend of blue and green.
    const QColor centre = image.pixelColor(100, 11);
    EXPECT_GT(centre.green(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 160) << centre.name().toStdString();
    // x = 80 is left of the knob, which starts at about 92, but still inside the played part that
    // ends at 100.
    const QColor left = image.pixelColor(80, 11);
    EXPECT_GT(left.blue(), 160) << left.name().toStdString();
}

TEST_F(SeekSliderViewTest, AViewOnePointWideTakesThePointerXAsTheFraction) {
    // The constructor's minimum width of 24 would otherwise keep setGeometry() from going down to
    // 1.
    view->setMinimumWidth(0);
    view->setGeometry(20, 10, 1, 22);
    press(view, {0.3, 11});
    EXPECT_DOUBLE_EQ(view->value(), 0.3);
}

TEST_F(SeekSliderViewTest, AssistiveTechnologySeesASliderInPercent) {
    view->setValue(0.256);
    EXPECT_EQ(view->accessibleValueText(), "26 percent");
    // Qt owns the returned interface, so the test doesn't delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Playback Position");
    EXPECT_EQ(accessible->text(QAccessible::Value), "26 percent");
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->valueInterface()->maximumValue().toDouble(), 1.0);

    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // 0.256 plus one step of 0.01; once seeking is off the same action leaves it there.
    EXPECT_DOUBLE_EQ(view->value(), 0.266);
    view->setSeekEnabled(false);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().isEmpty());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(view->value(), 0.266);
}

}  // namespace
}  // namespace mirl::testing
