// The real window over a real player, controller and engine, on Qt's
// offscreen platform: the wheel, clicks and the settings the window follows
// while it is open, each changed through the settings store as the settings
// window changes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/control_bar_layout.h"
#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/seek_slider_view.h"
#include "engine/playback_engine.h"
#include "engine/ui/video_view.h"
#include "window/main_window_controller.h"
#include "window/window_pinning.h"
#include "window/window_test_support.h"

namespace mirl::testing {
namespace {

using Value = platform::defaults::Value;
using Key = Preference::Key;

class WindowInputTest : public PlayerWindowTest {
  protected:
    // Two screens side by side, for the black windows of full screen.
    static void SetUpTestSuite() {
        const std::filesystem::path config =
            std::filesystem::path(MIRL_BINARY_DIR) /
            ("window-input-screens-" + std::to_string(::getpid()) + ".json");
        std::ofstream(config) << R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96},
            {"name": "right", "x": 1440, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}
        ]})";
        const std::string platform = "offscreen:configfile=" + config.string();
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        PlayerWindowTest::SetUpTestSuite();
    }

    void SetUp() override {
        PlayerWindowTest::SetUp();
        // Wide enough for the bar's volume button, long enough to seek in,
        // with sound so that the volume control is on.
        wideClip = folder / "wide.mp4";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=640x360:rate=25:duration=30 -f lavfi -i "
            "sine=frequency=440:duration=30 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
            "-c:a aac -shortest '" +
            wideClip.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The wide clip's window, once it plays.
    MainWindowController& openPlaying() {
        MainWindowController& window = open(wideClip);
        EXPECT_TRUE(
            waitFor([&] { return window.player().info().state() == PlayerState::playing; }));
        return window;
    }

    // Changes a setting as the settings window does, and lets the window
    // hear of it (on the offscreen platform a black window that shows takes
    // the activation a window manager would not give it: window events stay
    // queued here).
    static void setPreference(Value value, const Key& key) {
        Preference::set(std::move(value), key);
        QCoreApplication::sendPostedEvents();
    }

    // A scroll at the point of the window, as the window system reports it
    // once no view under the pointer took it.
    static void scroll(MainWindowController& window, QPoint at, QPoint angle, QPoint pixels = {},
                       Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        QWidget& widget = *window.widget();
        QWheelEvent event(at, widget.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QApplication::sendEvent(&widget, &event);
    }

    static QPoint videoCentre(MainWindowController& window) {
        QWidget* video = window.videoWidget();
        return video->mapTo(window.widget(), video->rect().center());
    }

    // Paused at an exact position, so that seeks can be measured.
    void pauseAt(MainWindowController& window, double seconds) {
        setPreference(Value(std::int64_t{1}), Key::useExactSeek);
        window.player().pause();
        window.player().seekAbsolute(seconds);
        ASSERT_TRUE(waitFor([&] { return std::abs(position(window) - seconds) < 0.05; }));
    }

    // The engine keeps the volume in single precision.
    static bool volumeIs(MainWindowController& window, double volume) {
        return std::abs(window.player().info().volume - volume) < 0.01;
    }

    static double position(MainWindowController& window) {
        return window.player().playback().engine().currentTime();
    }

    bool reaches(MainWindowController& window, double seconds) {
        return waitFor([&] { return std::abs(position(window) - seconds) < 0.05; }, 10);
    }

    std::filesystem::path wideClip;
};

// MARK: - Settings

TEST_F(WindowInputTest, AlwaysFloatOnTopTurnedOnWhilePlayingFloatsTheWindowAtOnce) {
    MainWindowController& window = openPlaying();
    ASSERT_FALSE(window.isFloating());
    setPreference(Value(true), Key::alwaysFloatOnTop);
    EXPECT_TRUE(window.isOntop());
    EXPECT_TRUE(window.isFloating());
    EXPECT_TRUE(window.player().playback().getFlag("ontop"));
    setPreference(Value(false), Key::alwaysFloatOnTop);
    EXPECT_FALSE(window.isOntop());
    EXPECT_FALSE(window.isFloating());

    // Paused, the window waits until it plays again.
    window.player().pause();
    ASSERT_TRUE(waitFor([&] { return window.player().info().state() == PlayerState::paused; }));
    setPreference(Value(true), Key::alwaysFloatOnTop);
    EXPECT_FALSE(window.isFloating());
    window.player().resume();
    EXPECT_TRUE(waitFor([&] { return window.isFloating(); }, 10));
}

TEST_F(WindowInputTest, BlackOutMonitorSwitchedInFullScreenCoversAndUncoversTheOtherScreens) {
    MainWindowController& window = openPlaying();
    setPreference(Value(true), Key::blackOutMonitor);
    setPreference(Value(false), Key::blackOutMonitor);
    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_TRUE(window.blackWindows().empty());

    setPreference(Value(true), Key::blackOutMonitor);
    EXPECT_EQ(window.blackWindows().size(), 1u);
    setPreference(Value(false), Key::blackOutMonitor);
    EXPECT_TRUE(window.blackWindows().empty());

    // Windowed, a change does nothing.
    window.toggleWindowFullScreen();
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    setPreference(Value(true), Key::blackOutMonitor);
    EXPECT_TRUE(window.blackWindows().empty());
}

TEST_F(WindowInputTest, ALoweredMaxVolumeLowersTheVolumeAtOnceAndARaisedOneLeavesIt) {
    MainWindowController& window = openPlaying();
    PlayerControlsModel& model = window.controlBar()->model();
    window.player().setVolume(90, true);
    ASSERT_TRUE(waitFor([&] { return volumeIs(window, 90); }));

    setPreference(Value(std::int64_t{60}), Key::maxVolume);
    EXPECT_TRUE(waitFor([&] { return volumeIs(window, 60); }, 10)) << window.player().info().volume;
    EXPECT_EQ(model.maxVolume(), 60);
    EXPECT_NEAR(model.volume(), 60, 0.01);

    setPreference(Value(std::int64_t{150}), Key::maxVolume);
    EXPECT_EQ(model.maxVolume(), 150);
    waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(volumeIs(window, 60));

    // The bar's range never ends below 1.
    setPreference(Value(std::int64_t{0}), Key::maxVolume);
    EXPECT_EQ(model.maxVolume(), 1);
}

TEST_F(WindowInputTest, LegacyFullScreenSwitchedWhileWindowedChangesTheWindowsDesktopsAtOnce) {
    MainWindowController& window = openPlaying();
    using Pin = WindowPinning;
    EXPECT_EQ(window.collectionBehavior(), Pin::managed | Pin::fullScreenPrimary);
    setPreference(Value(true), Key::useLegacyFullScreen);
    EXPECT_EQ(window.collectionBehavior(), Pin::managed | Pin::fullScreenAuxiliary);
    window.toggleEnhancedPin();
    EXPECT_EQ(window.collectionBehavior(),
              Pin::canJoinAllSpaces | Pin::transient | Pin::fullScreenAuxiliary);
    setPreference(Value(false), Key::useLegacyFullScreen);
    EXPECT_EQ(window.collectionBehavior(),
              Pin::canJoinAllSpaces | Pin::transient | Pin::fullScreenAuxiliary);
    window.toggleEnhancedPin();
    EXPECT_EQ(window.collectionBehavior(), Pin::managed | Pin::fullScreenPrimary);
}

TEST_F(WindowInputTest, TheClockPanelSwitchedOffInFullScreenGoesAtOnce) {
    setPreference(Value(true), Key::displayTimeAndBatteryInFullScreen);
    MainWindowController& window = openPlaying();
    window.showUI();
    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    ASSERT_TRUE(waitFor([&] { return window.additionalInfoView()->isVisible(); }, 10));
    setPreference(Value(false), Key::displayTimeAndBatteryInFullScreen);
    EXPECT_FALSE(window.additionalInfoView()->isVisible());
}

TEST_F(WindowInputTest, TheMenuBarTakesTheColoursOfTheThemeSetting) {
    windows->menuBarFactory = [](QWidget& parent) { return new QMenuBar(&parent); };
    MainWindowController& window = openPlaying();
    QMenuBar* bar = window.menuBar();
    ASSERT_TRUE(bar);
    const auto lightness = [bar] { return bar->palette().color(QPalette::Window).lightness(); };
    // Dark by default.
    EXPECT_LT(lightness(), 128);
    setPreference(Value(std::int64_t{2}), Key::themeMaterial);
    EXPECT_GT(lightness(), 128);
    setPreference(Value(std::int64_t{0}), Key::themeMaterial);
    EXPECT_LT(lightness(), 128);
}

// MARK: - Wheel

// A wheel notch counts two units down and one across; the settings changed
// while the window is open take effect at the next notch.
TEST_F(WindowInputTest, AWheelNotchSeeksOrChangesTheVolumeAsTheScrollSettingsSay) {
    MainWindowController& window = openPlaying();
    pauseAt(window, 10);
    const QPoint centre = videoCentre(window);
    using Action = Preference::ScrollAction;
    setPreference(Value(static_cast<std::int64_t>(Action::seek)), Key::verticalScrollAction);
    setPreference(Value(std::int64_t{3}), Key::relativeSeekAmount);
    // Up: 2 units of 2 s.
    scroll(window, centre, {0, 120});
    EXPECT_TRUE(reaches(window, 14)) << position(window);
    // Down, with a larger amount: 2 units of 4 s back.
    setPreference(Value(std::int64_t{4}), Key::relativeSeekAmount);
    scroll(window, centre, {0, -120});
    EXPECT_TRUE(reaches(window, 6)) << position(window);
    // Across, on a tilting wheel: 1 unit, rightwards forward.
    setPreference(Value(static_cast<std::int64_t>(Action::seek)), Key::horizontalScrollAction);
    scroll(window, centre, {-120, 0});
    EXPECT_TRUE(reaches(window, 10)) << position(window);

    setPreference(Value(static_cast<std::int64_t>(Action::volume)), Key::verticalScrollAction);
    const double volume = window.player().info().volume;
    scroll(window, centre, {0, -120});
    EXPECT_TRUE(waitFor([&] { return volumeIs(window, volume - 2); }, 10));

    setPreference(Value(static_cast<std::int64_t>(Action::none)), Key::verticalScrollAction);
    scroll(window, centre, {0, 120});
    waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(volumeIs(window, volume - 2));
    EXPECT_NEAR(position(window), 10, 0.05);
}

// Over the bar the seek bar always seeks and the volume button always
// changes the volume; the rest of the bars takes the wheel for itself.
TEST_F(WindowInputTest, OverTheBarTheSeekBarSeeksAndTheVolumeButtonChangesTheVolume) {
    using Action = Preference::ScrollAction;
    setPreference(Value(static_cast<std::int64_t>(Action::none)), Key::verticalScrollAction);
    MainWindowController& window = openPlaying();
    pauseAt(window, 10);
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    auto* controls = static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
    QWidget* seekBar = window.seekBar();
    QWidget* volume = controls->button(ControlBarLayout::Control::volume);
    ASSERT_TRUE(seekBar && volume);
    const auto middleOf = [&](QWidget* view) {
        return view->mapTo(window.widget(), view->rect().center());
    };

    setPreference(Value(std::int64_t{3}), Key::relativeSeekAmount);
    scroll(window, middleOf(seekBar), {0, 120});
    EXPECT_TRUE(reaches(window, 14)) << position(window);

    const double before = window.player().info().volume;
    scroll(window, middleOf(volume), {0, -120});
    EXPECT_TRUE(waitFor([&] { return volumeIs(window, before - 2); }, 10));

    // Elsewhere on the bar, and on the title bar: nothing.
    setPreference(Value(static_cast<std::int64_t>(Action::seek)), Key::verticalScrollAction);
    scroll(window, middleOf(controls->button(ControlBarLayout::Control::playPause)), {0, 120});
    scroll(window, middleOf(window.controlBar()->titleBarView()), {0, 120});
    waitFor([] { return false; }, 0.2);
    EXPECT_NEAR(position(window), 14, 0.05);

    // Scrolling over the seek bar can be switched off.
    setPreference(Value(true), Key::disablePlaySliderScrolling);
    scroll(window, middleOf(seekBar), {0, 120});
    waitFor([] { return false; }, 0.2);
    EXPECT_NEAR(position(window), 14, 0.05);
}

// A trackpad gesture keeps the axis of its first movement to its end, and a
// seeking one holds a playing player still until it ends.
TEST_F(WindowInputTest, ATrackpadGestureKeepsItsFirstAxisAndASeekGesturePausesUntilItEnds) {
    using Action = Preference::ScrollAction;
    setPreference(Value(static_cast<std::int64_t>(Action::seek)), Key::horizontalScrollAction);
    setPreference(Value(static_cast<std::int64_t>(Action::volume)), Key::verticalScrollAction);
    setPreference(Value(std::int64_t{2}), Key::relativeSeekAmount);
    setPreference(Value(std::int64_t{1}), Key::useExactSeek);
    MainWindowController& window = openPlaying();
    PlayerCore& player = window.player();
    const QPoint centre = videoCentre(window);
    const double volume = player.info().volume;

    // Begins without movement, as the window system begins a gesture; the
    // first movement is across, so the gesture seeks: 0.1 s a point.
    scroll(window, centre, {}, {}, Qt::ScrollBegin);
    scroll(window, centre, {-120, 0}, {-20, 1}, Qt::ScrollUpdate);
    EXPECT_TRUE(waitFor([&] { return player.info().state() == PlayerState::paused; }, 10));
    const double started = position(window);
    // Mostly down now, but still a seek: 30 points, 3 s.
    scroll(window, centre, {0, -120}, {-30, 40}, Qt::ScrollUpdate);
    scroll(window, centre, {}, {}, Qt::ScrollEnd);
    EXPECT_TRUE(waitFor([&] { return player.info().state() == PlayerState::playing; }, 10));
    EXPECT_GT(position(window), started + 2.9);
    EXPECT_TRUE(volumeIs(window, volume));

    // A paused player stays paused after a seek gesture.
    player.pause();
    ASSERT_TRUE(waitFor([&] { return player.info().state() == PlayerState::paused; }));
    scroll(window, centre, {-120, 0}, {-10, 0}, Qt::ScrollBegin);
    scroll(window, centre, {}, {}, Qt::ScrollEnd);
    waitFor([] { return false; }, 0.2);
    EXPECT_EQ(player.info().state(), PlayerState::paused);

    // A new gesture takes its own axis: down, the volume (8 points of 0.75).
    scroll(window, centre, {0, -120}, {0, -8}, Qt::ScrollBegin);
    scroll(window, centre, {}, {}, Qt::ScrollEnd);
    EXPECT_TRUE(waitFor([&] { return volumeIs(window, volume - 6); }, 10)) << player.info().volume;
}

// The glide after a gesture goes on only while the pointer stays inside.
TEST_F(WindowInputTest, TheGlideAfterAGestureStopsWhenThePointerLeavesTheWindow) {
    using Action = Preference::ScrollAction;
    setPreference(Value(static_cast<std::int64_t>(Action::volume)), Key::verticalScrollAction);
    setPreference(Value(std::int64_t{4}), Key::volumeScrollAmount);
    MainWindowController& window = openPlaying();
    PlayerCore& player = window.player();
    player.setVolume(50, true);
    ASSERT_TRUE(waitFor([&] { return volumeIs(window, 50); }));
    const QPoint centre = videoCentre(window);
    QTest::mouseMove(window.videoWidget(), window.videoWidget()->rect().center());

    scroll(window, centre, {0, 120}, {0, 4}, Qt::ScrollBegin);
    scroll(window, centre, {0, 120}, {0, 4}, Qt::ScrollMomentum);
    ASSERT_TRUE(waitFor([&] { return volumeIs(window, 58); }, 10)) << player.info().volume;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.widget(), &leave);
    scroll(window, centre, {0, 120}, {0, 4}, Qt::ScrollMomentum);
    scroll(window, centre, {}, {}, Qt::ScrollEnd);
    waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(volumeIs(window, 58)) << player.info().volume;
}

// A changed amount is kept within its range: 0 becomes 1 (a quarter of a
// point of volume per trackpad point), not nothing.
TEST_F(WindowInputTest, AScrollAmountChangedOutOfRangeIsKeptInIt) {
    using Action = Preference::ScrollAction;
    setPreference(Value(static_cast<std::int64_t>(Action::volume)), Key::verticalScrollAction);
    MainWindowController& window = openPlaying();
    PlayerCore& player = window.player();
    player.setVolume(50, true);
    ASSERT_TRUE(waitFor([&] { return volumeIs(window, 50); }));
    setPreference(Value(std::int64_t{0}), Key::volumeScrollAmount);
    const QPoint centre = videoCentre(window);
    scroll(window, centre, {0, 120}, {0, 8}, Qt::ScrollBegin);
    scroll(window, centre, {}, {}, Qt::ScrollEnd);
    EXPECT_TRUE(waitFor([&] { return volumeIs(window, 52); }, 10)) << player.info().volume;
}

// MARK: - Clicks

// Clicks as the window system reports them on the video.
void click(MainWindowController& window, int count) {
    QWidget& widget = *window.widget();
    // Below the title bar and above the control bar.
    const QPoint at = window.videoWidget()->mapTo(&widget, window.videoWidget()->rect().center());
    for (int i = 0; i < count; ++i) {
        const QEvent::Type press = i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick;
        QMouseEvent down(press, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &up);
    }
}

TEST_F(WindowInputTest, ASingleClickWaitsForTheDoubleClickIntervalOnlyWhenADoubleClickActs) {
    using Click = Preference::MouseClickAction;
    QApplication::setDoubleClickInterval(150);
    setPreference(Value(static_cast<std::int64_t>(Click::pause)), Key::singleClickAction);
    setPreference(Value(static_cast<std::int64_t>(Click::none)), Key::doubleClickAction);
    MainWindowController& window = openPlaying();
    PlayerCore& player = window.player();
    const auto paused = [&] { return player.info().state() == PlayerState::paused; };

    // Without a double-click action, at once.
    click(window, 1);
    ASSERT_TRUE(waitFor(paused, 10));
    player.resume();
    ASSERT_TRUE(waitFor([&] { return !paused(); }));

    // With one, once the interval has passed without a second click.
    setPreference(Value(static_cast<std::int64_t>(Click::fullscreen)), Key::doubleClickAction);
    click(window, 1);
    QApplication::processEvents();
    EXPECT_FALSE(paused()) << "acted before a second click could come";
    EXPECT_TRUE(waitFor(paused, 10));
    EXPECT_EQ(window.fsState(), FullScreenState::windowed());
}

TEST_F(WindowInputTest, ADoubleClickRunsOnlyTheDoubleClickAction) {
    using Click = Preference::MouseClickAction;
    QApplication::setDoubleClickInterval(150);
    setPreference(Value(static_cast<std::int64_t>(Click::pause)), Key::singleClickAction);
    setPreference(Value(static_cast<std::int64_t>(Click::resetSpeed)), Key::doubleClickAction);
    MainWindowController& window = openPlaying();
    PlayerCore& player = window.player();
    player.setSpeed(2);
    ASSERT_TRUE(waitFor([&] { return player.info().playSpeed == 2; }));
    click(window, 2);
    EXPECT_TRUE(waitFor([&] { return player.info().playSpeed == 1; }, 10));
    // Well past the interval, the first click's action never came.
    waitFor([] { return false; }, 0.4);
    EXPECT_EQ(player.info().state(), PlayerState::playing);
}

TEST_F(WindowInputTest, ADelayedHideClickIsDroppedWhenThePointerLeftAndCameBack) {
    using Click = Preference::MouseClickAction;
    QApplication::setDoubleClickInterval(150);
    setPreference(Value(std::int64_t{60}), Key::controlBarAutoHideTimeout);
    setPreference(Value(static_cast<std::int64_t>(Click::hideOSC)), Key::singleClickAction);
    setPreference(Value(static_cast<std::int64_t>(Click::fullscreen)), Key::doubleClickAction);
    MainWindowController& window = openPlaying();
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));

    click(window, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.widget(), &leave);
    QEnterEvent enter(QPointF(40, 40), QPointF(40, 40), QPointF(40, 40));
    QApplication::sendEvent(window.widget(), &enter);
    waitFor([] { return false; }, 0.4);
    EXPECT_EQ(window.animationState(), UIAnimationState::shown);

    click(window, 1);
    EXPECT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::hidden; }, 10));
}

}  // namespace
}  // namespace mirl::testing
