// The real player window over a real player, controller and engine, on
// Qt's offscreen platform with three configured screens: the middle one
// has a device pixel ratio of 2.
#include "window/main_window_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "controls/liquid_bar_menu_items.h"
#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_title_bar_view.h"
#include "controls/thumbnail_peek_view.h"
#include "engine/av_player_engine.h"
#include "engine/ui/video_view.h"
#include "foundation/application_commands.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "key-bindings/input_config_registry.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/key_mapping.h"
#include "key-bindings/ui/qt_key_event.h"
#include "key-bindings/window_commands.h"
#include "platform/media/testing/piped_standard_input.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"
#include "window/additional_info_view.h"
#include "window/buffer_indicator_view.h"
#include "window/screen_geometry.h"
#include "window/seek_preview_overlay.h"
#include "window/testing/window_test_shell.h"
#include "window/window_sizing.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

// Drives real player windows on an offscreen display and checks what a user would see: window
// frames and screens, full screen, pinning, side bar, messages, previews and key bindings. ffmpeg
// makes the clips in a scratch directory; finished ones are reused by name. The fixture describes
// the screens before it creates the application, gives each case its own queue driver and shell,
// and reaches windows through that shell. A case sets preferences and shell options, opens a clip,
// then acts through key bindings, synthetic input or direct calls. Much of the outcome arrives in
// later turns of the event loop, so such checks wait while events are processed.
fs::path scratchRoot() { return fs::path(MIRL_BINARY_DIR) / "window-controller-test"; }

// Three screens side by side; only the first has the primary's origin.
void configureScreens() {
    // An output stream does not create parent directories and would fail without a word, so the
    // directory has to exist before the configuration is written.
    fs::create_directories(scratchRoot());
    // ctest runs every case as its own process, in parallel: each writes its
    // own file, so none reads another's half-written one.
    const fs::path config = scratchRoot() / ("screens-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the platform reads it. Sizes are in device pixels and positions in points: the middle
    // screen's 3840 pixels at a ratio of 2 span 1920 points, which is why the right one begins at
    // 1440 + 1920 = 3360.
    std::ofstream(config) << R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1},
        {"name": "middle", "x": 1440, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "dpr": 2},
        {"name": "right", "x": 3360, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1}
    ]})";
    // Qt reads this variable while the application object is constructed, so it must be set before
    // that. A platform already chosen in the environment is overwritten.
    const std::string platform = "offscreen:configfile=" + config.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

// The name alone decides whether a clip is reused: an existing file is returned whatever size is
// asked for, so one name must always go with one size. The clips have no sound and last 30 seconds
// at 25 frames a second; the time label and seek bar cases count on that length.
std::string makeClip(const std::string& name, const std::string& size) {
    const fs::path clip = scratchRoot() / name;
    // The final name appears only through the rename below, so a file found here is a finished
    // one.
    if (fs::exists(clip)) return clip.string();
    // Cases run in parallel processes; a partial name of each one's own keeps
    // one from moving away the file another is still writing.
    const std::string partial = clip.string() + "." + std::to_string(::getpid()) + ".tmp.mp4";
    // The partial name still ends in .mp4 because ffmpeg picks the container from the extension.
    // The rename runs only if encoding succeeded and stays within one directory, so two processes
    // making the same clip each put a whole file in place. Without -nostdin ffmpeg could consume
    // the test's own standard input.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=" +
        size +
        ":rate=25:duration=30 -c:v libx264 "
        "-preset ultrafast -pix_fmt yuv420p '" +
        partial + "' && mv '" + partial + "' '" + clip.string() + "'";
    // ASSERT cannot be used in a function that returns a value. After a failed encoding the path
    // is still returned, and the case goes on with its failure recorded.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return clip.string();
}

// The application is created once for the suite, while the driver and the shell are new for each
// case. Windows are not kept here: cases find them in the shell's mainWindows.
class MainWindowControllerTest : public PlayerCoreTest {
  protected:
    // The order is fixed: the screens are configured first, because the platform plugin is loaded
    // when the application is constructed.
    static void SetUpTestSuite() {
        configureScreens();
        // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
        // both are static rather than locals that vanish when this function returns.
        static int argc = 1;
        static char name[] = "window_controller_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }

    void SetUp() override {
        // The base fixture goes first, so the clock, driver and shell set here are the ones in
        // force when the case begins. The shell must be handed over before a case opens anything,
        // since open() looks for the new window in it.
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        driver = std::make_unique<platform::qt::QtMainQueueDriver>();
        shell = std::make_shared<WindowTestShell>();
        PlayerCore::setShell(shell);
    }

    void TearDown() override {
        // Windows go first, while the player and the queue driver still exist. The driver goes
        // last, so main-queue work caused by closing windows or by the base fixture's tear-down
        // still has a driver.
        shell->releaseWindows();
        PlayerCoreTest::TearDown();
        driver.reset();
    }

    // Processes events until the condition holds and returns whether it did; the seconds are an
    // upper limit, not a delay. A condition that is always false turns this into a pause during
    // which timers and queued work still run, which the desktop switch case uses.
    static bool waitFor(const std::function<bool()>& done, double seconds = 30) {
        return WindowTestShell::processEventsUntil(done, seconds);
    }

    // The first window once it shows the clip's video and, with `bars`, its
    // bars (which wait for the first picture).
    MainWindowController& open(const std::string& clip, bool bars = true) {
        // Opening returns before the window is ready, so everything after it has to wait for the
        // shell to list a window.
        PlayerCore::openURLs({MediaURL{"file://" + clip}});
        // The emptiness test comes first so that begin() is not dereferenced too early. EXPECT
        // only records a failure, as a function returning a reference cannot use ASSERT; the cases
        // that hold the first picture back check HasFailure() before they go on.
        EXPECT_TRUE(waitFor([&] {
            return !shell->mainWindows.empty() && shell->mainWindows.begin()->second->isVisible() &&
                   shell->mainWindows.begin()->second->isVideoLoaded() &&
                   (!bars || shell->mainWindows.begin()->second->controlBar());
        })) << clip;
        // This is the first entry of the shell's map, so it suits cases with a single window. The
        // piped media case opens several and searches by player instead.
        return *shell->mainWindows.begin()->second;
    }

    // Finds a screen by the name given in the configuration; the result is null if no screen has
    // that name.
    static QScreen* screen(const char* name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name) return screen;
        }
        return nullptr;
    }

    // Looks for a part of a line, in every line captured so far. A message logged by an earlier
    // step of the case therefore matches too, so a text that must prove a later step has to be one
    // that earlier steps do not log.
    bool windowLogged(const std::string& message) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(message) != std::string::npos;
        });
    }

    static QApplication* application;
    std::unique_ptr<platform::qt::QtMainQueueDriver> driver;
    // Shared with PlayerCore, which receives it in SetUp. Options such as the menu bar factory or
    // the held first picture are set on it before open(), because they concern how the window
    // comes up.
    std::shared_ptr<WindowTestShell> shell;
};

QApplication* MainWindowControllerTest::application = nullptr;

TEST_F(MainWindowControllerTest, TheFirstVideoOpensAtItsSizeCentredOnThePrimaryScreen) {
    // Stops the case if the screen configuration was not taken up, since the positions below would
    // then be meaningless.
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    const CGRect frame = ScreenGeometry::windowFrame(*window.widget());
    // Centred on the 1440x900 screen: (1440 - 640) / 2 = 400 and (900 - 360) / 2 = 270. Being
    // centred, the frame has the same y whether it is measured from the top or from the bottom.
    EXPECT_EQ(frame, CGRect(400, 270, 640, 360));
    EXPECT_EQ(window.widget()->screen(), screen("left"));
    EXPECT_DOUBLE_EQ(window.player().info().cachedWindowScale, 1);
    EXPECT_EQ(window.widget()->windowTitle().toStdString(), "small.mp4");
}

// "-" plays what is piped in. The time label gives the length a container
// holds; a transport stream, whose length a pipe does not tell, shows its
// length as unknown while its position moves on.
TEST_F(MainWindowControllerTest, PipedMediaShowsItsLengthOrThatItIsUnknownInTheTimeLabel) {
    const std::string clip = makeClip("small.mp4", "640x360");
    // The process id keeps parallel runs from writing the same stream file. Unlike the clip it is
    // made anew each time, hence the -y in the command.
    const fs::path stream = scratchRoot() / ("small-" + std::to_string(::getpid()) + ".ts");
    // Copies the encoded video into another container without encoding it again, so both cases
    // play the same 30 seconds and differ only in what the container tells about the length.
    const std::string remux =
        "ffmpeg -nostdin -v error -y -i '" + clip + "' -c copy -f mpegts '" + stream.string() + "'";
    ASSERT_EQ(std::system(remux.c_str()), 0);
    struct Case {
        std::string file;
        std::string length;
    };
    for (const Case& c : {Case{clip, "00:30"}, Case{stream.string(), "--:--"}}) {
        SCOPED_TRACE(c.file);
        // Must exist before "-" is opened, as it supplies what the player then reads from standard
        // input. It lasts for one turn of the loop, so the next file gets an input of its own.
        platform::media::testing::PipedStandardInput input(c.file);
        // Each turn asks for a player of its own, so the shell may still list the previous turn's
        // window.
        PlayerCore& player = PlayerCore::newPlayerCore();
        player.openURLString("-");
        MainWindowController* window = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (const auto& [number, shown] : shell->mainWindows) {
                // The player's address tells which window belongs to this turn; taking the first
                // of the map could pick the earlier one.
                if (&shown->player() == &player && shown->isVideoLoaded() && shown->controlBar())
                    window = shown;
            }
            return window != nullptr;
        }));
        auto* label = window->controlBar()->controlsView()->findChild<QLabel*>("timeLabel");
        ASSERT_TRUE(label);
        const QString wanted = QString::fromStdString(" / " + c.length);
        // A text that no longer starts with "00:00" shows that the position has passed the first
        // second, so the label is checked during playback and not just at its initial text.
        ASSERT_TRUE(waitFor(
            [&] { return label->text().endsWith(wanted) && !label->text().startsWith("00:00"); },
            20))
            << label->text().toStdString();
        // Playback ends while the piped input still exists; the input is destroyed at the end of
        // this turn.
        player.stop();
    }
}

TEST_F(MainWindowControllerTest, ALastPositionOnADoubleDensityScreenMeasuresTheVideoInPoints) {
    // One video pixel per screen pixel: the size in points is half the video's.
    Preference::set(platform::defaults::Value(true), Preference::Key::usePhysicalResolution);
    // Qt gives screen geometry in points, so the middle screen is 1920x1080 at (1440, 0) although
    // it is configured with 3840x2160 pixels.
    const QRect middle = screen("middle")->geometry();
    // A rectangle 100 points inside the middle screen, at (1540, 100) in Qt's coordinates. It is
    // converted because the stored position is in the window frame's coordinates, not in Qt's.
    const CGRect there =
        ScreenGeometry::fromQt(QRect(middle.x() + 100, middle.y() + 100, 640, 360));
    // Stored before opening, since it is the opening window that looks up its last position.
    Preference::set(platform::defaults::Value(WindowSizing::rectString(there)),
                    Preference::Key("MainWindowLastPosition"));
    MainWindowController& window = open(makeClip("large.mp4", "1920x1080"));
    // 1920x1080 video pixels at a ratio of 2 make 960x540 points. The stored 640x360 decides only
    // which screen is used, not the size.
    EXPECT_EQ(window.widget()->size(), QSize(960, 540));
    EXPECT_EQ(window.widget()->screen(), screen("middle"));
    EXPECT_TRUE(windowLogged("matched"));
}

TEST_F(MainWindowControllerTest, ALastPositionOffEveryScreenFallsBackToTheDefaultScreen) {
    // The stored form is origin, then size. This one is well formed but far outside all three
    // screens, so it tests the fallback and not the parsing.
    Preference::set(platform::defaults::Value(std::string("{{-90000, -90000}, {640, 360}}")),
                    Preference::Key("MainWindowLastPosition"));
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    EXPECT_EQ(window.widget()->screen(), screen("left"));
    EXPECT_TRUE(windowLogged("is not within any screens, using default screen"));
}

TEST_F(MainWindowControllerTest, FullScreenBlacksOutTheOtherScreensAndLeavingRemovesThem) {
    Preference::set(platform::defaults::Value(true), Preference::Key::blackOutMonitor);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // Taken before the toggle, to compare with the frame remembered during full screen and with
    // the one restored after it.
    const CGRect windowed = ScreenGeometry::windowFrame(*window.widget());

    window.toggleWindowFullScreen();
    // The change is not complete when the toggle returns: it passes through an animating state, so
    // the final state is waited for. The legacy mode, tested further down, needs no such wait.
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    EXPECT_TRUE(window.widget()->isFullScreen());
    EXPECT_EQ(window.fsState().priorWindowedFrame(), windowed);
    EXPECT_TRUE(window.player().playback().getFlag("fullscreen"));
    // Three screens less the one the window fills leaves two to black out.
    ASSERT_EQ(window.blackWindows().size(), 2u);
    for (const auto& black : window.blackWindows()) {
        ASSERT_TRUE(black);
        EXPECT_TRUE(black->isVisible());
        // Together with the geometry check this places each black window over the whole of a
        // screen that is not the video's.
        EXPECT_NE(black->screen(), window.widget()->screen());
        EXPECT_EQ(black->geometry(), black->screen()->geometry());
    }

    window.toggleWindowFullScreen();
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    EXPECT_TRUE(window.blackWindows().empty());
    EXPECT_FALSE(window.player().playback().getFlag("fullscreen"));
    // The state can read windowed before the window system has applied the old geometry, so the
    // frame gets some time of its own.
    EXPECT_TRUE(
        waitFor([&] { return ScreenGeometry::windowFrame(*window.widget()) == windowed; }, 5));
}

// The application's menu bar stands above the video: the sizes the window
// takes (the video's own, double, half) are the video's, the window is
// taller by the bar, and full screen hides it.
TEST_F(MainWindowControllerTest, TheMenuBarStandsAboveTheVideoAndLeavesFullScreenToIt) {
    // Set before open(), so the window is built with the bar. The bar is created with the given
    // widget as its Qt parent, which therefore owns and deletes it.
    shell->menuBarFactory = [](QWidget& parent) {
        auto* bar = new QMenuBar(&parent);
        bar->addMenu("File")->addAction("Open…");
        bar->addMenu("Playback")->addAction("Pause");
        return bar;
    };
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    QMenuBar* bar = window.menuBar();
    ASSERT_NE(bar, nullptr);
    // A native bar would be drawn outside the window and take no height from it, which would make
    // the height checks below pointless.
    ASSERT_FALSE(bar->isNativeMenuBar());
    const auto videoSize = [&] { return window.videoWidget()->size(); };
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && videoSize() == QSize(640, 360); }, 5))
        << videoSize().width() << "x" << videoSize().height();
    // The height depends on style and font, so it is measured rather than assumed.
    const int barHeight = bar->height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(bar->geometry().top(), 0);
    // The widget holds the video plus the bar, while windowFrame() on the next line reports the
    // video's 640x360 alone. Code that mixes the two is off by the bar's height.
    EXPECT_EQ(window.widget()->height(), 360 + barHeight);
    EXPECT_EQ(ScreenGeometry::windowFrame(*window.widget()).size, (CGSize{640, 360}));

    using Size = menu_tag::WindowSize;
    // Each size is relative to the 640x360 video, not to the previous step: half after double
    // gives 320x180, not 640x360. Normal comes last, so the full screen part below starts from and
    // returns to 640x360.
    for (const auto& [tag, size] :
         std::vector<std::pair<Size, QSize>>{{Size::doubleSize, QSize(1280, 720)},
                                             {Size::half, QSize(320, 180)},
                                             {Size::normal, QSize(640, 360)}}) {
        window.menuChangeWindowSize(tag);
        // A lambda cannot capture a structured binding before C++20, so the size is copied into an
        // ordinary variable first.
        const QSize expected = size;
        EXPECT_TRUE(waitFor([&] { return videoSize() == expected; }, 5))
            << menu_tag::value(tag) << ": " << videoSize().width() << "x" << videoSize().height();
    }
    const CGRect windowed = ScreenGeometry::windowFrame(*window.widget());

    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    EXPECT_FALSE(bar->isVisible());
    // With the bar hidden the video gets the whole widget, so the two sizes must agree without the
    // bar's height between them.
    EXPECT_TRUE(waitFor([&] { return videoSize() == window.widget()->size(); }, 5));
    EXPECT_EQ(window.fsState().priorWindowedFrame(), windowed);

    window.toggleWindowFullScreen();
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(waitFor([&] { return videoSize() == QSize(640, 360); }, 5))
        << videoSize().width() << "x" << videoSize().height();
    EXPECT_EQ(ScreenGeometry::windowFrame(*window.widget()), windowed);
}

// The whole window stays on the screen, the manager's frame and the menu
// bar included: a video as large as the screen opens shrunk to fit, and
// double size and fit to screen stay inside too.
TEST_F(MainWindowControllerTest, AVideoAsLargeAsTheScreenKeepsTheWholeFrameOnIt) {
    shell->menuBarFactory = [](QWidget& parent) {
        auto* bar = new QMenuBar(&parent);
        bar->addMenu("File")->addAction("Open…");
        return bar;
    };
    MainWindowController& window = open(makeClip("screen.mp4", "1440x900"));
    QWidget& widget = *window.widget();
    // With no frame margins, frameGeometry() would equal the client area and the checks below
    // could not notice a frame that sticks out over the edge.
    ASSERT_FALSE(widget.windowHandle()->frameMargins().isNull());
    const QRect available = screen("left")->availableGeometry();
    // frameGeometry() includes the window manager's frame, which geometry() leaves out.
    const auto onScreen = [&] { return available.contains(widget.frameGeometry()); };
    const auto frameText = [&] {
        const QRect frame = widget.frameGeometry();
        return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
               std::to_string(frame.width()) + "x" + std::to_string(frame.height());
    };
    EXPECT_TRUE(onScreen()) << frameText();
    EXPECT_EQ(widget.screen(), screen("left"));
    using Size = menu_tag::WindowSize;
    // Even the normal size has to be shrunk here: 1440x900 for the video alone already fills the
    // screen, before the menu bar and the frame are added.
    for (const Size tag : {Size::doubleSize, Size::fitToScreen, Size::normal}) {
        window.menuChangeWindowSize(tag);
        EXPECT_TRUE(onScreen()) << menu_tag::value(tag) << ": " << frameText();
    }
}

TEST_F(MainWindowControllerTest, AToggleWhileAnimatingOnlyLogsAndFailuresRestoreTheState) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    const CGRect windowed = ScreenGeometry::windowFrame(*window.widget());

    // Calls the window's notification by hand, which puts it into the animating state without a
    // real transition. That makes the moment in between repeatable, with no race against the
    // window system.
    window.windowWillEnterFullScreen(false);
    window.toggleWindowFullScreen();
    EXPECT_TRUE(
        windowLogged("The window system is currently entering full screen mode, ignoring "
                     "request to toggle full screen mode"));
    EXPECT_FALSE(window.widget()->isFullScreen());
    // A failed entry must go back to windowed; if the animating state stayed, every later toggle
    // would be ignored like the one above.
    window.windowDidFailToEnterFullScreen();
    EXPECT_EQ(window.fsState(), FullScreenState::windowed());

    // A failure report in a state it does not belong to changes nothing.
    window.windowDidFailToExitFullScreen();
    EXPECT_TRUE(windowLogged("Unable to restore full screen state: windowed"));
    EXPECT_EQ(window.fsState(), FullScreenState::windowed());

    // Walks the whole sequence by hand up to a failed exit. The windowed frame has to survive each
    // step, since it is what a later, successful exit restores.
    window.windowWillEnterFullScreen(false);
    window.windowDidEnterFullScreen();
    window.windowWillExitFullScreen();
    EXPECT_EQ(window.fsState(), FullScreenState::animating(false, false, windowed));
    window.windowDidFailToExitFullScreen();
    EXPECT_EQ(window.fsState(), FullScreenState::fullscreen(false, windowed));
    // The counterpart of the earlier stray report: a failed entry makes no sense in full screen,
    // so it is only logged. The expected text stops before the frame, so the check does not depend
    // on how a frame is printed.
    window.windowDidFailToEnterFullScreen();
    EXPECT_TRUE(windowLogged("Unable to restore windowed state: fullscreen(legacy: false"));
}

TEST_F(MainWindowControllerTest, LegacyFullScreenCoversTheScreenWithoutAFrame) {
    Preference::set(platform::defaults::Value(true), Preference::Key::useLegacyFullScreen);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    const CGRect windowed = ScreenGeometry::windowFrame(*window.widget());
    window.toggleWindowFullScreen();
    // Checked without waiting: the legacy mode has no animating phase, and the toggle has finished
    // the change when it returns, in both directions.
    EXPECT_EQ(window.fsState(), FullScreenState::fullscreen(true, windowed));
    EXPECT_EQ(window.widget()->geometry(), window.widget()->screen()->geometry());
    window.toggleWindowFullScreen();
    EXPECT_EQ(window.fsState(), FullScreenState::windowed());
    EXPECT_EQ(ScreenGeometry::windowFrame(*window.widget()), windowed);
}

TEST_F(MainWindowControllerTest, KeyBindingsNamingRemovedOrUnknownCommandsAreRefused) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // A false result means that the binding was not performed. A removed command is logged as a
    // warning and an unknown one as an error, so a user's old configuration can be told from a
    // misspelled one.
    EXPECT_FALSE(window.handleKeyBinding(KeyMapping("a", "toggle-music-mode", true, {})));
    EXPECT_TRUE(windowLogged("[w] Ignoring removed Mirl command toggle-music-mode"));
    // Command words are case-sensitive: "Open-file" is unknown, while "open-file" is carried out a
    // few lines below.
    EXPECT_FALSE(window.handleKeyBinding(KeyMapping("a", "Open-file", true, {})));
    EXPECT_TRUE(windowLogged("[e] Unknown mirl command Open-file"));
    // The application's open dialogs.
    int opened = 0;
    ApplicationCommands::Commands commands;
    commands.openFile = [&opened] { ++opened; };
    // Adding 10 here and 1 for a file keeps the two apart in one counter: 1 + 10 = 11 means that
    // each ran once, while two file dialogs would give 2.
    commands.openURL = [&opened](bool) { opened += 10; };
    ApplicationCommands::install(std::move(commands));
    EXPECT_TRUE(window.handleKeyBinding(KeyMapping("a", "open-file", true, {})));
    EXPECT_TRUE(window.handleKeyBinding(KeyMapping("a", "open-url", true, {})));
    EXPECT_EQ(opened, 11);
    // The installed commands refer to a local variable of this case and are shared by the
    // application, so they must be gone before the case ends.
    ApplicationCommands::uninstall();
    // The window's own sizes.
    const double width = window.widget()->width();
    EXPECT_TRUE(window.handleKeyBinding(KeyMapping("a", "bigger-window", true, {})));
    EXPECT_EQ(window.widget()->width(), width + 25);
}

// Every row of the window commands' table reaches the window's handler of
// it through the binding, and the handler does what the word names: the
// cases are the whole table, not a choice of it.
TEST_F(MainWindowControllerTest, EveryWindowCommandReachesItsHandler) {
    using Tab = QuickSettingViewController::TabViewType;
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // The handlers only count or record, so the cases can tell that each command ran exactly once
    // and, for deletion, with which argument.
    int openedFiles = 0, openedURLs = 0, captionToggles = 0;
    std::vector<bool> deletes;
    ApplicationCommands::Commands commands;
    commands.openFile = [&] { ++openedFiles; };
    commands.openURL = [&](bool) { ++openedURLs; };
    ApplicationCommands::install(std::move(commands));
    window.onDeleteCurrentFile = [&](bool hard) { deletes.push_back(hard); };
    window.onToggleLiveCaptions = [&] { ++captionToggles; };
    // The side bar slides in over time. Its tab is looked at only once it is fully shown, which
    // also keeps one panel command from reaching a bar still on the move.
    const auto settled = [&] {
        return waitFor([&] { return window.sidebarAnimationState() == UIAnimationState::shown; },
                       10);
    };
    const auto showsTab = [&](Tab tab) {
        EXPECT_TRUE(settled());
        EXPECT_EQ(window.sideBarStatus(), MainWindowController::SideBarViewType::settings);
        EXPECT_EQ(window.quickSettingView()->currentTab(), tab);
    };
    // Carries the width from one command to the next: each check compares with the last measured
    // width and then updates it.
    int width = window.widget()->width();
    // A change of 0 stands for growth by an unspecified amount. Fit to screen needs this, because
    // its result depends on the screen and not on a fixed step.
    const auto widthChanged = [&](int by) {
        if (by) {
            EXPECT_EQ(window.widget()->width(), width + by);
        } else {
            EXPECT_GT(window.widget()->width(), width);
        }
        width = window.widget()->width();
    };
    struct Case {
        // Whether the handler answers true; none: either (the file manager
        // needs a session bus the test may lack).
        std::optional<bool> performed;
        std::function<void()> check;
    };
    // The checks build on each other in the order of windowCommands(), not in the map's: the hard
    // deletion expects {false, true}, so the plain one must have run before it. The transparent
    // comparator lets find() take the command's word without building a string first.
    const std::map<std::string, Case, std::less<>> cases = {
        {"open-file", {true, [&] { EXPECT_EQ(openedFiles, 1); }}},
        {"open-url", {true, [&] { EXPECT_EQ(openedURLs, 1); }}},
        {"video-panel", {true, [&] { showsTab(Tab::video); }}},
        {"audio-panel", {true, [&] { showsTab(Tab::audio); }}},
        {"sub-panel", {true, [&] { showsTab(Tab::sub); }}},
        {"bigger-window", {true, [&] { widthChanged(25); }}},
        {"smaller-window", {true, [&] { widthChanged(-25); }}},
        {"fit-to-screen", {true, [&] { widthChanged(0); }}},
        {"show-current-file-in-finder",
         {std::nullopt,
          [&] { EXPECT_FALSE(windowLogged("No local file to show in the file manager")); }}},
        {"delete-current-file", {true, [&] { EXPECT_EQ(deletes, std::vector<bool>{false}); }}},
        {"delete-current-file-hard",
         {true,
          [&] {
              EXPECT_EQ(deletes, (std::vector<bool>{false, true}));
          }}},
        {"toggle-live-captions", {true, [&] { EXPECT_EQ(captionToggles, 1); }}},
    };
    // Equal counts, and a case found for every command in the loop, mean that a command added to
    // the table fails here until it has a case.
    ASSERT_EQ(cases.size(), windowCommands().size());
    for (const WindowCommand& command : windowCommands()) {
        SCOPED_TRACE(std::string(command.word));
        const auto found = cases.find(command.word);
        ASSERT_NE(found, cases.end());
        const bool performed =
            window.handleKeyBinding(KeyMapping("a", std::string(command.word), true, {}));
        // Without an expected answer the result is not compared, but the command's check still
        // runs.
        if (found->second.performed) {
            EXPECT_EQ(performed, *found->second.performed);
        }
        found->second.check();
    }
    // Looks back over the whole loop: no command may have ended in either message. It has to come
    // before the last part, which provokes the second message on purpose.
    EXPECT_FALSE(windowLogged("has no handler"));
    EXPECT_FALSE(windowLogged("is not available"));
    ApplicationCommands::uninstall();

    // A window the application gives no action says so.
    window.onToggleLiveCaptions = nullptr;
    EXPECT_FALSE(window.handleKeyBinding(KeyMapping("a", "toggle-live-captions", true, {})));
    EXPECT_TRUE(windowLogged("[w] The command toggle-live-captions is not available"));
}

// The title bar's chip and the more-controls menu's item open the
// application's privacy centre, which needs no window: the action still
// works once the window's widgets are gone.
TEST_F(MainWindowControllerTest, ThePrivacyChipAndMenuItemOpenThePrivacyCentre) {
    int shown = 0;
    ApplicationCommands::Commands commands;
    commands.showPrivacyCenter = [&shown] { ++shown; };
    ApplicationCommands::install(std::move(commands));
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // The chip belongs to the title bar, which fades with the controls, so they are shown before
    // the click.
    window.showUI();
    auto* titleBar = static_cast<PlayerTitleBarView*>(window.controlBar()->titleBarView());
    QWidget* chip = titleBar->privacyChip();
    ASSERT_TRUE(chip);
    ASSERT_TRUE(waitFor([&] { return chip->isVisible(); }, 10));
    // A real click on the chip's centre covers the whole way from the widget to the application's
    // command, where calling the handler would skip the chip's own event handling.
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    EXPECT_EQ(shown, 1);
    PlayerControlsModel& model = window.controlBar()->model();
    LiquidBarMenu::perform(model, LiquidBarMenu::Action::openPrivacyCenter);
    EXPECT_EQ(shown, 2);

    // The action is copied because the model is reached through the control bar, and the widgets
    // are released on the next line. Calling the copy shows that the action holds on to nothing in
    // the window.
    const PlayerControlsModel::Action action = model.onPrivacyCenter;
    window.releaseWidgets();
    action();
    EXPECT_EQ(shown, 3);
    ApplicationCommands::uninstall();
}

TEST_F(MainWindowControllerTest, AMessageShowsAndFadesAndTheUITimerFollowsIt) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // A short timeout of 0.2 seconds, set before the message is shown, keeps the wait for its
    // fading brief.
    Preference::set(platform::defaults::Value(0.2f), Preference::Key::osdAutoHideTimeout);
    window.displayOSD(OSDMessage::volume(33.6), true, std::nullopt, {}, {});
    EXPECT_EQ(window.osdAnimationState(), UIAnimationState::shown);
    EXPECT_TRUE(window.osdPanel()->isVisible());
    // The volume is rounded to a whole number: 33.6 reads as 34, not 33.
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(), "Volume: 34");
    EXPECT_TRUE(window.isUITimerNeeded());
    ASSERT_TRUE(
        waitFor([&] { return window.osdAnimationState() == UIAnimationState::hidden; }, 10));
    EXPECT_FALSE(window.osdPanel()->isVisible());
    // The timer serves both the message and the controls. With the message gone, hiding the
    // controls removes the last reason for it to run.
    window.hideUI(true);
    EXPECT_FALSE(window.isUITimerNeeded());
}

TEST_F(MainWindowControllerTest, TheBarsAndAStartsMessageWaitForTheFirstPicture) {
    // Set before opening, so that the first picture is held back until the case releases it.
    shell->holdFirstPicture = true;
    // Passing false matters: the bars come only with the first picture, so waiting for them would
    // run into the time limit.
    MainWindowController& window = open(makeClip("small.mp4", "640x360"), false);
    ASSERT_FALSE(HasFailure());
    // Neither message may show yet. Only the latest is kept, so after the release the panel reads
    // 50 and the 34 never appears.
    window.displayOSD(OSDMessage::volume(33.6), true, std::nullopt, {}, {});
    window.displayOSD(OSDMessage::volume(50), true, std::nullopt, {}, {});
    EXPECT_FALSE(window.controlBar());
    EXPECT_FALSE(window.osdPanel()->isVisible());

    shell->firstPictureHold->release();
    ASSERT_TRUE(waitFor([&] { return window.controlBar() != nullptr; }, 10));
    // The latest message shows now.
    EXPECT_TRUE(window.osdPanel()->isVisible());
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(), "Volume: 50");
    // The time label, measured now, holds the file's times in full.
    auto* label = window.controlBar()->controlsView()->findChild<QLabel*>("timeLabel");
    ASSERT_TRUE(label);
    ASSERT_TRUE(waitFor([&] { return label->text().endsWith(" / 00:30"); }, 10))
        << label->text().toStdString();
    // The label must be wide enough for its text and, on the next line, exactly as wide as its
    // minimum, so the layout neither cuts the times off nor stretches the label.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_EQ(label->width(), label->minimumWidth());
}

TEST_F(MainWindowControllerTest, AMessageThatWaitedForTheFirstPictureNeverReplacesANewerOne) {
    shell->holdFirstPicture = true;
    MainWindowController& window = open(makeClip("small.mp4", "640x360"), false);
    ASSERT_FALSE(HasFailure());
    // Waits for the first picture.
    window.displayOSD(OSDMessage::volume(33.6), true, std::nullopt, {}, {});
    // A prompt shows at once, and the user dismisses it.
    auto prompt = std::make_unique<QLabel>("Keep?");
    // std::any matches the exact type only, so a stored QLabel pointer would not be found by a
    // reader that asks for a QWidget pointer; hence the cast.
    window.displayOSD(OSDMessage::custom("Newer"), false, std::nullopt,
                      std::any(static_cast<QWidget*>(prompt.get())), {});
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(), "Newer");
    window.hideOSD();

    shell->firstPictureHold->release();
    // The bars and the release of waiting messages hang on the same first picture, so once the bar
    // exists a waiting message would have had its turn.
    ASSERT_TRUE(waitFor([&] { return window.controlBar() != nullptr; }, 10));
    // Reading the text is enough: had the waiting message been shown late, the label would read
    // "Volume: 34".
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(), "Newer");
    // The prompt is owned by the unique_ptr of this case, so the panel lets go of it before it is
    // deleted at the end of the scope.
    window.osdPanel()->removeAccessoryView();
}

TEST_F(MainWindowControllerTest, TheQuickSettingsSideBarTogglesAndSwitchesTabs) {
    using Tab = QuickSettingViewController::TabViewType;
    using Status = MainWindowController::SideBarViewType;
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // Settled means either end of the animation, shown or hidden, so the same wait serves for
    // opening and for closing.
    const auto settled = [&] {
        return waitFor(
            [&] {
                return window.sidebarAnimationState() == UIAnimationState::shown ||
                       window.sidebarAnimationState() == UIAnimationState::hidden;
            },
            10);
    };
    EXPECT_TRUE(window.handleKeyBinding(KeyMapping("a", "sub-panel", true, {})));
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.sideBarStatus(), Status::settings);
    EXPECT_EQ(window.quickSettingView()->currentTab(), Tab::sub);
    // 640 points wide: the bar takes 360 of them, at the right edge.
    const QWidget* bar = window.quickSettingView()->parentWidget();
    EXPECT_EQ(bar->width(), 360);
    // QRect::right() is left + width - 1, so a bar flush with the edge ends at the parent's width
    // less one.
    EXPECT_EQ(bar->geometry().right(), bar->parentWidget()->width() - 1);

    // Asking for another tab while the bar is open switches in place: there is no animation to
    // wait for, and the bar stays open.
    window.showSettingsSidebar(Tab::audio);
    EXPECT_EQ(window.sideBarStatus(), Status::settings);
    EXPECT_EQ(window.quickSettingView()->currentTab(), Tab::audio);

    // Asking for the tab already shown closes the bar.
    window.showSettingsSidebar(Tab::audio);
    // Asked again while it fades out: ignored.
    window.showSettingsSidebar(Tab::video, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(window.sideBarStatus(), Status::hidden);
    EXPECT_FALSE(bar->isVisible());
}

// The open side bar leaves every button of the control bar in reach (the
// bar ends where the side bar begins) and stays below the title bar, whose
// on-top button lies over the side bar's top; once it is gone the control
// bar takes the whole width again.
TEST_F(MainWindowControllerTest, TheOpenSideBarLeavesTheBarsButtonsInReach) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    window.showSettingsSidebar(QuickSettingViewController::TabViewType::video);
    ASSERT_TRUE(
        waitFor([&] { return window.sidebarAnimationState() == UIAnimationState::shown; }, 10));
    // Two levels up from the settings view: its parent is the side bar, and the side bar's parent
    // is the area that also holds the controls, so childAt() there sees which of them lies on top.
    QWidget* area = window.quickSettingView()->parentWidget()->parentWidget();
    const QWidget* sideBar = window.quickSettingView()->parentWidget();
    // Asks the area which widget lies at each button's centre. The button counts as reachable if
    // the hit is the button itself or a child of it; anything else, or nothing at all, means that
    // it is covered or outside.
    const auto reachable = [&](QWidget* bar) {
        const auto buttons = bar->findChildren<LiquidIconButton*>();
        // With no buttons the loop would pass without testing anything, so an empty list is a
        // failure.
        EXPECT_FALSE(buttons.empty());
        for (const LiquidIconButton* button : buttons) {
            if (!button->isVisibleTo(bar)) continue;
            const QPoint centre = button->mapTo(area, button->rect().center());
            const QWidget* hit = area->childAt(centre);
            if (hit != button && !button->isAncestorOf(hit)) return false;
        }
        return true;
    };
    QWidget* controls = window.controlBar()->controlsView();
    EXPECT_LE(controls->geometry().right(), sideBar->geometry().left());
    EXPECT_TRUE(reachable(controls));
    EXPECT_TRUE(reachable(window.controlBar()->titleBarView()));

    window.hideSideBar(false);
    // Hiding without animation takes effect in the same call, so the width is compared at once.
    EXPECT_EQ(controls->width(), area->width());
    EXPECT_TRUE(reachable(controls));
}

// Counts the times a widget's window-system window is made anew.
struct WindowIdChanges final : QObject {
    int count = 0;
    // Returning false lets every event go on to the window: the filter only watches.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange) ++count;
        return false;
    }
};

// The window itself floats: the window system's window stays the one it
// was (its id, its place, its shown state), as the manager and every
// program that follows the window by its id expect.
TEST_F(MainWindowControllerTest, PinningFloatsTheWindowAndFullScreenSuspendsIt) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    WindowIdChanges idChanges;
    // Installed once the window is up, so the creation of its first native window is not counted
    // and any later change is one too many.
    window.widget()->installEventFilter(&idChanges);
    // One check for both directions: the window's own notion of floating and the native window's
    // flag must agree with the wanted value, with no new window id and without the window being
    // hidden.
    const auto floatsInPlace = [&](bool floating) {
        const QWindow* handle = window.widget()->windowHandle();
        return window.isFloating() == floating && handle &&
               handle->flags().testFlag(Qt::WindowStaysOnTopHint) == floating &&
               idChanges.count == 0 && window.widget()->isVisible();
    };
    window.setWindowFloatingOnTop(true, true);
    EXPECT_TRUE(window.isOntop());
    EXPECT_TRUE(floatsInPlace(true));
    EXPECT_TRUE(window.player().playback().getFlag("ontop"));

    window.toggleEnhancedPin();
    EXPECT_TRUE(window.isEnhancedPinned());
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(),
              "Always on Top Across Desktops: On");

    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    // Full screen suspends the floating only: isFloating() turns false while isOntop() keeps the
    // user's choice, and leaving full screen restores the floating from it.
    EXPECT_TRUE(floatsInPlace(false));
    // Ignored in full screen, and not remembered.
    window.setWindowFloatingOnTop(false, true);
    EXPECT_TRUE(window.isOntop());
    window.toggleWindowFullScreen();
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    EXPECT_TRUE(floatsInPlace(true));

    window.toggleEnhancedPin();
    EXPECT_EQ(window.osdPanel()->label()->text().toStdString(),
              "Always on Top Across Desktops: Off");
    // The enhanced pin has just been switched off, so clearing the ordinary one leaves nothing
    // that keeps the window floating.
    window.setWindowFloatingOnTop(false, true);
    EXPECT_TRUE(floatsInPlace(false));
}

// Builds a two-finger gesture event and sends it directly to the widget. sendEvent() returns only
// after the event is handled, so the result can be checked straight away. For a zoom event the
// value is the change in scale, not the total scale.
void pinch(QWidget& window, Qt::NativeGestureType type, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                              QPointF(10, 10), QPointF(10, 10), value, QPointF());
    QApplication::sendEvent(&window, &event);
}

TEST_F(MainWindowControllerTest, APinchResizesAroundTheCentreOrTogglesFullScreenOnce) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    const CGRect start = ScreenGeometry::windowFrame(*window.widget());
    pinch(*window.widget(), Qt::BeginNativeGesture, 0);
    pinch(*window.widget(), Qt::ZoomNativeGesture, 0.25);
    pinch(*window.widget(), Qt::EndNativeGesture, 0);
    const CGRect grown = ScreenGeometry::windowFrame(*window.widget());
    // A step of 0.25 scales by 1.25: 640 becomes 800 and 360 becomes 450. To keep the centre in
    // place, the origin moves back by half the growth, (800 - 640) / 2 = 80 and (450 - 360) / 2 =
    // 45.
    EXPECT_EQ(grown.size, (CGSize{800, 450}));
    EXPECT_EQ(grown.origin, (CGPoint{start.origin.x - 80, start.origin.y - 45}));

    Preference::set(platform::defaults::Value(std::int64_t{1}), Preference::Key::pinchAction);
    // The window hears of the change on the main queue.
    QCoreApplication::sendPostedEvents();
    pinch(*window.widget(), Qt::BeginNativeGesture, 0);
    // Two steps between one begin and one end must count as a single toggle.
    pinch(*window.widget(), Qt::ZoomNativeGesture, 0.1);
    pinch(*window.widget(), Qt::ZoomNativeGesture, 0.1);
    pinch(*window.widget(), Qt::EndNativeGesture, 0);
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    pinch(*window.widget(), Qt::BeginNativeGesture, 0);
    // Pinching inwards, with a negative value, is what leaves full screen.
    pinch(*window.widget(), Qt::ZoomNativeGesture, -0.1);
    pinch(*window.widget(), Qt::EndNativeGesture, 0);
    EXPECT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
}

// Dragged down to its minimum, the window keeps the video's shape; above
// the minimum the size the user chose stands.
TEST_F(MainWindowControllerTest, AWindowDraggedToItsMinimumKeepsTheVideosShape) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    QWidget& widget = *window.widget();
    // 80 is the minimum height, and 80 * 16 / 9 = 142.2 gives the width of 142. A window at its
    // minimum in just one direction is brought to that shape as well, so 400x80 shrinks to 142x80,
    // while 400x300 is kept although it is not 16:9.
    const struct {
        QSize dragged;
        QSize kept;
    } cases[] = {
        {{120, 80}, {142, 80}},
        {{120, 200}, {142, 80}},
        {{400, 80}, {142, 80}},
        {{400, 300}, {400, 300}},
    };
    for (const auto& step : cases) {
        widget.resize(step.dragged);
        EXPECT_TRUE(waitFor([&] { return widget.size() == step.kept; }, 5))
            << step.dragged.width() << "x" << step.dragged.height() << " became " << widget.width()
            << "x" << widget.height();
        // Looks once more after the remaining events, so a window that passes through the right
        // size and then changes again is noticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(widget.size(), step.kept);
    }
}

TEST_F(MainWindowControllerTest, MinimisingPausesWhenAskedAndRestoringResumes) {
    Preference::set(platform::defaults::Value(true), Preference::Key::pauseWhenMinimized);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // Only a playing video can show that minimising pauses it, so the case waits for playback
    // before it goes on.
    ASSERT_TRUE(waitFor([&] { return window.player().info().state() == PlayerState::playing; }));
    window.widget()->showMinimized();
    EXPECT_TRUE(waitFor([&] { return window.player().info().state() == PlayerState::paused; }));
    window.widget()->showNormal();
    EXPECT_TRUE(waitFor([&] { return window.player().info().state() == PlayerState::playing; }));
}

// Plain pointer moves land on whatever child is under the pointer (the video,
// the subtitle layer, the message panel); each must bring the faded controls
// back without the pointer leaving the window first.
TEST_F(MainWindowControllerTest, APointerMoveOverTheVideoBringsTheHiddenControlsBack) {
    Preference::set(platform::defaults::Value(true), Preference::Key::enableControlBarAutoHide);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    QWidget* video = window.videoWidget();
    ASSERT_TRUE(video);
    // One point off the centre and one at the centre, as different children may lie there.
    for (const QPoint at : {QPoint(100, 200), QPoint(320, 180)}) {
        // childAt() takes coordinates of the window, so the point is mapped from the video first.
        // The result is the innermost child, the widget that would receive a real pointer move.
        QWidget* under = window.widget()->childAt(video->mapTo(window.widget(), at));
        ASSERT_TRUE(under) << "nothing under the pointer";
        ASSERT_NE(under, window.widget());
        // Already inside, so the next move enters nothing.
        QTest::mouseMove(under, under->mapFrom(video, at));
        window.hideUI(true);
        ASSERT_TRUE(
            waitFor([&] { return window.animationState() == UIAnimationState::hidden; }, 10));
        // The small offset makes this a real change of position, still within the same child.
        QTest::mouseMove(under, under->mapFrom(video, at + QPoint(5, 3)));
        EXPECT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10))
            << "a move over " << under->metaObject()->className() << " left the controls hidden";
    }
}
TEST_F(MainWindowControllerTest, FullScreenShowsTheClockPanelWithTheControlsWhenAsked) {
    // Set before opening; the case after the next one leaves it alone and expects no panel.
    Preference::set(platform::defaults::Value(true),
                    Preference::Key::displayTimeAndBatteryInFullScreen);
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    AdditionalInfoView* info = window.additionalInfoView();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->isVisible());
    window.showUI();
    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    // The panel follows the controls: it has to be there as soon as they are fully shown, with no
    // wait of its own.
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(window.isAdditionalInfoVisible());
    EXPECT_FALSE(info->clockLabel()->text().isEmpty());
    EXPECT_EQ(info->titleLabel()->text().toStdString(), "small.mp4");
    // At the top right of the screen.
    EXPECT_GT(info->geometry().left(), info->parentWidget()->width() / 2);

    window.hideUI(true);
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::hidden; }, 10));
    // Hiding the controls takes the panel along in full screen, and showing them brings it back.
    EXPECT_FALSE(info->isVisible());
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    EXPECT_TRUE(info->isVisible());

    window.toggleWindowFullScreen();
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    // Leaving full screen removes the panel at once, even though the controls may still be on
    // screen.
    EXPECT_FALSE(info->isVisible());
    // In a window it stays away with the controls.
    window.hideUI(true);
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    EXPECT_FALSE(info->isVisible());
}

TEST_F(MainWindowControllerTest, WithoutThePreferenceFullScreenShowsNoClockPanel) {
    // The preference is deliberately not set, so this also pins down that it is off by default.
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    window.toggleWindowFullScreen();
    ASSERT_TRUE(
        waitFor([&] { return window.fsState().stateCase() == FullScreenState::Case::fullscreen; }));
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    EXPECT_FALSE(window.additionalInfoView()->isVisible());
}

TEST_F(MainWindowControllerTest, TheBufferingIndicatorFollowsTheCacheAndTheSeek) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    BufferIndicatorView* indicator = window.bufferIndicator();
    ASSERT_TRUE(indicator);
    // A local file opens without it.
    EXPECT_FALSE(indicator->isVisible());
    // The cache figures are written by hand in place of a slow network. They have no effect until
    // updateNetworkState() reads them, which is why every change below is followed by that call.
    PlaybackInfo& info = window.player().info();
    info.pausedForCache = true;
    info.bufferingState = 7;
    info.cacheUsed = 2048;
    info.cacheSpeed = 1500;
    window.updateNetworkState();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->progressLabel()->text().toStdString(), "Buffering… 7%");
    // The two figures use different units: 2048 bytes divided by 1024 read as 2 KiB, while 1500
    // bytes a second divided by 1000 read as 1.5 KB/s.
    EXPECT_EQ(indicator->detailLabel()->text().toStdString(), "2 KiB (1.5 KB/s)");
    // In the middle of the video.
    const QRect area = indicator->parentWidget()->rect();
    // Integer centres of an even and an odd length can differ by one, so one point of difference
    // is allowed.
    EXPECT_LE(std::abs(indicator->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(indicator->geometry().center().y() - area.center().y()), 1);

    // Still paused for the cache, but the preference hides the indicator.
    Preference::set(platform::defaults::Value(false), Preference::Key::showBufferingThrobber);
    window.updateNetworkState();
    EXPECT_FALSE(indicator->isVisible());
    info.isSeeking = true;
    window.updateNetworkState();
    // Both reasons hold at this point, and the seek decides the text.
    EXPECT_EQ(indicator->progressLabel()->text().toStdString(), "Seeking…");
    info.pausedForCache = info.isSeeking = false;
    window.updateNetworkState();
    EXPECT_FALSE(indicator->isVisible());
}

// The pointer over the control bar's seek bar shows the time under it and,
// once the thumbnails are made, the picture of that second above it.
TEST_F(MainWindowControllerTest, APointerOverTheSeekBarPreviewsTheTimeAndTheThumbnail) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // A strip of one picture every 5 seconds, each a plain colour.
    ManualThumbnails& thumbnails = *shell->thumbnailSources.at(window.player().playerNumber());
    ASSERT_TRUE(waitFor([&] { return !thumbnails.generations.empty(); }, 30));
    PlayerThumbnails::Strip strip;
    // Six pictures, at 0, 5, 10, 15, 20 and 25 seconds. Each is 16x9 with four bytes a pixel, so
    // the buffer holds 16 * 9 * 4 = 576 bytes.
    for (int second = 0; second < 30; second += 5) {
        strip.push_back(
            {static_cast<double>(second),
             platform::media::Image(16, 9, std::vector<std::uint8_t>(16 * 9 * 4, 200))});
    }
    // Answers the latest request. The strip is usable only once thumbnailsReady is set, hence the
    // wait that follows.
    thumbnails.generations.back().completion(strip);
    ASSERT_TRUE(waitFor([&] { return window.player().info().thumbnailsReady.get(); }, 30));
    window.showUI();
    ASSERT_TRUE(waitFor([&] { return window.animationState() == UIAnimationState::shown; }, 10));
    QWidget* bar = window.seekBar();
    ASSERT_TRUE(bar && bar->isVisible());
    SeekPreviewOverlay& preview = *window.seekPreview();

    // A fifth along the track between the knob's insets: 6 s of 30.
    const int x = static_cast<int>(std::lround(3 + (bar->width() - 6) * 0.2));
    QTest::mouseMove(bar, QPoint(x, bar->height() / 2));
    ASSERT_TRUE(waitFor([&] { return preview.timeLabel()->isVisible(); }, 10));
    EXPECT_EQ(preview.timeLabel()->text().toStdString(), "00:06");
    const QWidget* thumbnail = preview.thumbnailView();
    ASSERT_TRUE(thumbnail->isVisible());
    // A 16:9 picture 120 wide is 67.5 high, rounded to 68.
    EXPECT_EQ(thumbnail->size(), QSize(120, 68));
    // Centred over the pointer, standing on the time, which stands on the bar.
    const QPoint pointer = bar->mapTo(thumbnail->parentWidget(), QPoint(x, 0));
    EXPECT_LE(std::abs(thumbnail->geometry().center().x() - pointer.x()), 1);
    // QRect::bottom() is the last row inside, so one more gives the first row below: the picture
    // and the time touch without a gap.
    EXPECT_EQ(thumbnail->geometry().bottom() + 1, preview.timeLabel()->geometry().top());
    // The pointer's y was mapped from row 0 of the bar, so it is the bar's top edge. The time
    // label reaches 2 points into the bar.
    EXPECT_EQ(preview.timeLabel()->geometry().bottom() + 1, pointer.y() + 2);

    // Off the bar, over the video: both go.
    QTest::mouseMove(window.videoWidget(), window.videoWidget()->rect().center());
    EXPECT_TRUE(waitFor([&] { return !preview.timeLabel()->isVisible(); }, 10));
    EXPECT_FALSE(thumbnail->isVisible());
}

TEST_F(MainWindowControllerTest, ADesktopSwitchBringsOnlyAPinnedShownWindowForward) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // Counts the log lines over the whole case, so the numbers below are running totals and not
    // the effect of a single step.
    const auto reorders = [&] {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Bringing the pinned window to the front") != std::string::npos;
        });
    };
    window.reassertEnhancedPinAfterSpaceChange();
    // Half a second of event processing, so a retry that was wrongly scheduled would have time to
    // appear.
    waitFor([] { return false; }, 0.5);
    EXPECT_EQ(reorders(), 0) << "not pinned";

    window.toggleEnhancedPin();
    // Two switches in quick succession: each reorders at once, and only the
    // last one's retry runs.
    window.reassertEnhancedPinAfterSpaceChange();
    window.reassertEnhancedPinAfterSpaceChange();
    // Both calls brought the window forward at once. The second replaced the first one's pending
    // retry, so after the wait the total is 2 + 1 = 3 and not 4.
    EXPECT_EQ(reorders(), 2);
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(reorders(), 3);
    EXPECT_TRUE(window.isFloating());

    // Switching the pin off drops a pending retry.
    window.reassertEnhancedPinAfterSpaceChange();
    // The call above raised the total to 4 at once. Unpinning before its retry is due keeps the
    // total there.
    window.toggleEnhancedPin();
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(reorders(), 4);

    window.toggleEnhancedPin();
    // The window is pinned again, so it is its minimised state alone that keeps it from being
    // brought forward.
    window.widget()->showMinimized();
    ASSERT_TRUE(waitFor([&] { return window.widget()->isMinimized(); }, 10));
    window.reassertEnhancedPinAfterSpaceChange();
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(reorders(), 4) << "a minimised window stays down";
}

// The box of the view's lit pixels: where the picture is drawn, the bars
// around it black.
QRect drawnPicture(QWidget& view) {
    // grab() renders the widget itself and needs no real display. The box is in the image's
    // pixels, which does not matter to the callers, as they use only the ratio of its sides.
    const QImage shown = view.grab().toImage();
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The threshold leaves out the black bars and slight noise from the encoding. The
            // clip's plain colour, 0x4080c0, has a grey value of (64 * 11 + 128 * 16 + 192 * 5) /
            // 32 = 116, well above 40. If nothing is lit the box stays empty.
            if (qGray(shown.pixel(x, y)) > 40) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// An empty box gives 0 instead of a division by zero, so a wait on the aspect simply goes on until
// something is drawn.
double aspectOf(QRect box) { return box.isEmpty() ? 0 : double(box.width()) / box.height(); }

// Ctrl+Alt+R as a user presses it on a paused 16:9 clip: each press draws
// the picture at the next aspect of the binding, the window takes its
// shape, and the message and the menu's aspect name it.
TEST_F(MainWindowControllerTest, TheAspectKeyRedrawsThePausedPictureAtEachAspect) {
    // Key presses are looked up in the loaded bindings, so without this the shortcut would do
    // nothing.
    PlayerCore::loadKeyBindings(InputConfigRegistry::standard());
    const fs::path clip = scratchRoot() / "plain-16x9.mp4";
    // A clip of one plain colour, since the lit box has to reach the picture's edges. A test
    // pattern with dark areas at the border would make the box too small.
    if (!fs::exists(clip)) {
        const std::string partial = clip.string() + "." + std::to_string(::getpid()) + ".tmp.mp4";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "color=c=0x4080c0:size=640x360:rate=25:duration=10 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            partial + "' && mv '" + partial + "' '" + clip.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    MainWindowController& window = open(clip.string());
    PlayerCore& player = window.player();
    player.pause();
    // Messages are held back for a moment while a file loads; a press made earlier would change
    // the aspect without showing its message.
    ASSERT_TRUE(waitFor([&] { return !player.info().disableOSDForFileLoading; }, 10));
    QWidget& view = *window.videoWidget();
    const auto shown = [&] { return window.osdPanel()->label()->text().toStdString(); };
    // The four aspects lie far apart (1.33, 1.78 and 2.35), so a tolerance of 0.02 absorbs the
    // rounding to whole pixels without confusing any two.
    ASSERT_TRUE(waitFor([&] { return std::abs(aspectOf(drawnPicture(view)) - 16.0 / 9) < 0.02; }))
        << aspectOf(drawnPicture(view));

    struct Press {
        std::string message, menuName;
        double aspect;
    };
    // The presses follow the order in the binding and each goes on from the one before. The first
    // leaves a 16:9 picture as it is, so there the message and the menu name carry the proof; the
    // last returns to the clip's own shape.
    for (const Press& press :
         {Press{"Aspect Ratio: 16:9", "16:9", 16.0 / 9}, Press{"Aspect Ratio: 4:3", "4:3", 4.0 / 3},
          Press{"Aspect Ratio: 2.35:1", "2.35:1", 2.35},
          Press{"Aspect Ratio: Default", "Default", 16.0 / 9}}) {
        SCOPED_TRACE(press.message);
        QTest::keyClick(window.widget(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(waitFor([&] { return shown() == press.message; }, 5)) << shown();
        EXPECT_EQ(player.info().unsureAspect, press.menuName);
        EXPECT_TRUE(waitFor(
            [&] { return std::abs(aspectOf(drawnPicture(view)) - press.aspect) < 0.02; }, 10))
            << aspectOf(drawnPicture(view));
        // The window follows the new shape as it follows a new video size.
        EXPECT_TRUE(waitFor(
            [&] {
                const QSize size = view.size();
                return std::abs(double(size.width()) / size.height() - press.aspect) < 0.02;
            },
            10))
            << view.width() << "x" << view.height();
        // Still paused, so the new shape came from redrawing the current picture and not from the
        // next frame of a running video.
        EXPECT_TRUE(player.playback().engine().isPausedFlag());
    }
}

// A clip with room to seek, two audio languages and a subtitle stream.
std::string makeTrackClip() {
    const fs::path clip = scratchRoot() / "tracks.mp4";
    if (fs::exists(clip)) return clip.string();
    // Not beside the clip, where the player would find it as the clip's own.
    const fs::path sources = scratchRoot() / ("tracks-" + std::to_string(::getpid()));
    fs::create_directories(sources);
    const fs::path srt = sources / "embedded.srt";
    // The temporary stream is closed at the end of the statement, so ffmpeg reads a complete file.
    std::ofstream(srt) << "1\n00:00:01,000 --> 00:00:29,000\nA subtitle\n";
    const std::string partial = clip.string() + "." + std::to_string(::getpid()) + ".tmp.mp4";
    // The inputs are mapped in a fixed order: video, two sound tracks, subtitles. The key binding
    // rows rely on it, expecting sound track 3 and subtitle track 4 after cycling. A keyframe
    // every 25 frames, one a second, gives seeking many places to land, and mov_text is the
    // subtitle format that an MP4 file takes.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=320x240:rate=25:duration=30 -f lavfi -i sine=frequency=440:duration=30 "
        "-f lavfi -i sine=frequency=880:duration=30 -i '" +
        srt.string() +
        "' -map 0:v -map 1:a -map 2:a -map 3:s -c:v libx264 -preset ultrafast -g 25 "
        "-pix_fmt yuv420p -c:a aac -ac 1 -c:s mov_text -metadata:s:a:0 language=eng "
        "-metadata:s:a:1 language=deu -disposition:a:0 default '" +
        partial + "' && mv '" + partial + "' '" + clip.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Reached after a failed encoding too, as EXPECT does not leave the function, so the sources
    // are removed either way.
    fs::remove_all(sources);
    return clip.string();
}

// One key of the default input configuration as a user presses it (a media
// key, which no keyboard event carries, runs its binding the way the media
// controls do) and what the line bound to it must have changed.
struct DefaultKey {
    std::string action;
    int key;  // 0: a media key
    Qt::KeyboardModifiers modifiers;
    std::string name;  // for a media key, its name in the configuration
};

TEST_F(MainWindowControllerTest, EveryLineOfTheDefaultKeyBindingsChangesWhatItNames) {
    const fs::path profile = scratchRoot() / ("profile-" + std::to_string(::getpid()));
    // Process ids are reused, so a directory left by an earlier run is cleared; an old resume file
    // in it could pass for one written now.
    fs::remove_all(profile);
    ::setenv("XDG_DATA_HOME", (profile / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (profile / "cache").c_str(), 1);
    // The row for write-watch-later-config expects a resume file on disk, so playback must not be
    // private here.
    setPreference(Preference::Key::incognitoMode, false);
    PlayerCore::loadKeyBindings(InputConfigRegistry::standard());
    const std::string clip = makeTrackClip();
    MainWindowController& window = open(clip);
    PlayerCore& player = window.player();
    // The rows look at the engine itself, so they show that a key reached playback and not just
    // the player's record of it.
    AVPlayerEngine& engine = *shell->engines.at(player.playerNumber());
    bool quit = false;
    // Records the request in place of ending the application, so the rows after "quit" can still
    // run.
    window.onQuit = [&] { quit = true; };
    // Paused, so the position changes only through the seeks and frame steps under test.
    player.pause();
    // On-screen messages wait a moment after the file starts.
    ASSERT_TRUE(waitFor([&] { return !player.info().disableOSDForFileLoading; }, 10));

    const auto shown = [&] { return window.osdPanel()->label()->text().toStdString(); };
    // The engine and the player's info each keep a seeking flag; a position counts only once both
    // are clear.
    const auto settled = [&] { return !engine.isSeeking() && !player.info().isSeeking; };
    // Puts the player at a known start. ASSERT leaves this lambda only: the row goes on, with the
    // failure recorded.
    const auto at = [&](double seconds) {
        player.seekAbsolute(seconds);
        ASSERT_TRUE(waitFor(
            [&] { return settled() && std::abs(engine.currentTime() - seconds) < 0.01; }, 10));
    };
    // The tolerance comes from the row: 0.3 seconds for ordinary seeks, which need not land
    // exactly, and 0.01 for exact seeks and frame steps, where one frame is 0.04 seconds.
    const auto landsAt = [&](double seconds, double tolerance) {
        EXPECT_TRUE(waitFor(
            [&] { return settled() && std::abs(engine.currentTime() - seconds) <= tolerance; }, 10))
            << "at " << engine.currentTime() << ", not " << seconds;
    };
    using Check = std::function<void()>;
    // An empty before means that the row starts from whatever the previous one left behind.
    struct Row {
        DefaultKey key;
        Check before, after;
    };
    const auto ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    const auto none = Qt::NoModifier;
    // Starts as true because the player was paused above. Each toggle compares with the last known
    // value and stores the new one, so the two pause rows together end in pause again, as the seek
    // rows need.
    bool paused = true;
    const auto togglesPause = [&] {
        EXPECT_TRUE(waitFor([&] { return engine.isPausedFlag() != paused; }, 5));
        paused = engine.isPausedFlag();
    };
    // The times are captured by value because the returned row outlives this call; the two helpers
    // are captured by reference, as they live as long as the rows do.
    const auto seekRow = [&](std::string action, int key, Qt::KeyboardModifiers mods,
                             std::string name, double from, double to, double tolerance) {
        return Row{{std::move(action), key, mods, std::move(name)},
                   [&at, from] { at(from); },
                   [&landsAt, to, tolerance] { landsAt(to, tolerance); }};
    };
    // The order matters, since the rows share one player: volume goes from 50 to 55 and back,
    // delays and scale are raised and then lowered, full screen is entered before it is left, and
    // stop comes last because it leaves the engine idle. Seeks beyond the clip are clamped: from
    // 15, -60 ends at 0 and 60 at 30. A frame step is 1 / 25 = 0.04 seconds, hence 15.04 and
    // 14.96.
    const std::vector<Row> rows = {
        {{"cycle pause", Qt::Key_Space, none, ""}, {}, togglesPause},
        {{"cycle pause", 0, none, "PLAY"}, {}, togglesPause},
        seekRow("seek -5", Qt::Key_Left, none, "", 15, 10, 0.3),
        seekRow("seek 5", Qt::Key_Right, none, "", 15, 20, 0.3),
        seekRow("seek -1 relative+exact", Qt::Key_Left, shift, "", 15, 14, 0.01),
        seekRow("seek 1 relative+exact", Qt::Key_Right, shift, "", 15, 16, 0.01),
        seekRow("seek -60", Qt::Key_PageDown, none, "", 15, 0, 0.3),
        seekRow("seek 60", Qt::Key_PageUp, none, "", 15, 30, 0.3),
        seekRow("seek 0 absolute", Qt::Key_Home, none, "", 15, 0, 0.3),
        seekRow("seek -10", 0, none, "PREV", 15, 5, 0.3),
        seekRow("seek 10", 0, none, "NEXT", 15, 25, 0.3),
        seekRow("frame-step", Qt::Key_Period, none, "", 15, 15.04, 0.01),
        seekRow("frame-back-step", Qt::Key_Comma, none, "", 15, 14.96, 0.01),
        {{"ab-loop", Qt::Key_B, ctrl, ""},
         {},
         [&] { EXPECT_EQ(player.info().abLoopStatus, PlaybackInfo::LoopStatus::aSet); }},
        {{"add speed 0.25", Qt::Key_Up, ctrl, ""},
         {},
         [&] {
             EXPECT_FLOAT_EQ(engine.playbackRate(), 1.25f);
             EXPECT_TRUE(waitFor([&] { return shown() == "Speed: 1.25x"; }, 5)) << shown();
         }},
        {{"add speed -0.25", Qt::Key_Down, ctrl, ""},
         {},
         [&] { EXPECT_FLOAT_EQ(engine.playbackRate(), 1.0f); }},
        {{"set speed 1", Qt::Key_0, ctrl, ""},
         [&] { player.setSpeed(2); },
         [&] { EXPECT_FLOAT_EQ(engine.playbackRate(), 1.0f); }},
        {{"write-watch-later-config", Qt::Key_W, ctrl | alt, ""},
         {},
         [&] { EXPECT_TRUE(fs::exists(Utility::watchLaterURL() / Utility::mirlResumeMd5(clip))); }},
        {{"add volume 5", Qt::Key_Up, none, ""},
         [&] { player.setVolume(50, true); },
         [&] { EXPECT_FLOAT_EQ(engine.volume(), 0.55f); }},
        {{"add volume -5", Qt::Key_Down, none, ""},
         {},
         [&] { EXPECT_FLOAT_EQ(engine.volume(), 0.5f); }},
        {{"cycle mute", Qt::Key_M, none, ""}, {}, [&] { EXPECT_TRUE(engine.isMuted()); }},
        {{"cycle sub-visibility", Qt::Key_S, alt, ""},
         {},
         [&] {
             EXPECT_FALSE(engine.subVisible());
             EXPECT_TRUE(waitFor([&] { return shown() == "Subtitles Hidden"; }, 5)) << shown();
         }},
        {{"cycle sub", Qt::Key_N, alt, ""}, {}, [&] { EXPECT_EQ(engine.selectedSid(), 4); }},
        {{"add sub-delay 0.1", Qt::Key_Equal, alt, ""},
         {},
         [&] { EXPECT_DOUBLE_EQ(engine.subDelay(), 0.1); }},
        {{"add sub-delay -0.1", Qt::Key_Minus, alt, ""},
         {},
         [&] { EXPECT_NEAR(engine.subDelay(), 0, 1e-9); }},
        {{"add sub-pos -1", Qt::Key_Up, alt, ""},
         {},
         [&] { EXPECT_DOUBLE_EQ(engine.subPos(), 99); }},
        {{"add sub-pos 1", Qt::Key_Down, alt, ""},
         {},
         [&] { EXPECT_DOUBLE_EQ(engine.subPos(), 100); }},
        {{"add sub-scale 0.1", Qt::Key_BracketRight, alt, ""},
         {},
         [&] { EXPECT_DOUBLE_EQ(engine.subScale(), 1.1); }},
        {{"add sub-scale -0.1", Qt::Key_BracketLeft, alt, ""},
         {},
         [&] { EXPECT_NEAR(engine.subScale(), 1.0, 1e-9); }},
        {{"cycle audio", Qt::Key_A, ctrl | alt, ""},
         {},
         [&] { EXPECT_EQ(engine.selectedAid(), 3); }},
        {{"add audio-delay 0.1", Qt::Key_Equal, ctrl | alt, ""},
         {},
         [&] {
             EXPECT_DOUBLE_EQ(engine.audioDelay(), 0.1);
             EXPECT_TRUE(waitFor([&] { return shown() == "Audio Delay: 0.1s Later"; }, 5))
                 << shown();
         }},
        {{"add audio-delay -0.1", Qt::Key_Minus, ctrl | alt, ""},
         {},
         [&] { EXPECT_NEAR(engine.audioDelay(), 0, 1e-9); }},
        // The picture's track is the media's own: the player says it cannot
        // change it.
        {{"cycle video", Qt::Key_V, ctrl | alt, ""},
         {},
         [&] { EXPECT_TRUE(waitFor([&] { return shown() == "Cannot change video"; }, 5)); }},
        {{"cycle-values video-aspect-override 16:9 4:3 2.35:1 -1", Qt::Key_R, ctrl | alt, ""},
         {},
         [&] {
             EXPECT_TRUE(waitFor([&] { return shown() == "Aspect Ratio: 16:9"; }, 5)) << shown();
             EXPECT_EQ(player.info().unsureAspect, "16:9");
             EXPECT_NEAR(engine.videoAspectOverride(), 16.0 / 9, 1e-9);
         }},
        {{"cycle fullscreen", Qt::Key_F, ctrl, ""},
         {},
         [&] { EXPECT_TRUE(waitFor([&] { return window.isFullScreen(); }, 10)); }},
        {{"set fullscreen no", Qt::Key_Escape, none, ""},
         {},
         [&] { EXPECT_TRUE(waitFor([&] { return !window.isFullScreen(); }, 10)); }},
        {{"cycle ontop", Qt::Key_T, ctrl, ""}, {}, [&] { EXPECT_TRUE(window.isOntop()); }},
        {{"quit", Qt::Key_Q, ctrl, ""}, {}, [&] { EXPECT_TRUE(waitFor([&] { return quit; }, 5)); }},
        {{"stop", Qt::Key_Return, ctrl, ""},
         {},
         [&] { EXPECT_TRUE(waitFor([&] { return engine.isIdle(); }, 10)); }},
    };

    // Every playback line of the configuration has its row: the rows are
    // the whole configuration, not a choice of it.
    const auto file =
        InputConfigRegistry::standard().filePath(InputConfigRegistry::defaultConfigName);
    ASSERT_TRUE(file);
    const auto mappings = KeyMapping::parseInputConf(*file);
    ASSERT_TRUE(mappings);
    // Multisets, because an action may be bound more than once: "cycle pause" belongs to the space
    // bar and to the PLAY key, and both need a row.
    std::multiset<std::string> configured, tested;
    for (const KeyMapping& mapping : *mappings) {
        // The application's own commands are left out here; they go through the window's command
        // table, which has a case of its own.
        if (!mapping.isMirlCommand()) configured.insert(mapping.rawAction());
    }
    for (const Row& row : rows) tested.insert(row.key.action);
    EXPECT_EQ(tested, configured);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.key.action);
        if (row.before) row.before();
        // Lets events caused by the preparation arrive before the key is pressed, so they are not
        // mistaken for its effect.
        QApplication::processEvents();
        if (row.key.key == 0) {
            const auto found = PlayerCore::keyBindings().find(row.key.name);
            ASSERT_NE(found, PlayerCore::keyBindings().end());
            // Compared as well as the effect, so a key bound to another command with a similar
            // result is still noticed.
            EXPECT_EQ(found->second.rawAction(), row.key.action);
            window.handleKeyBinding(found->second);
        } else {
            // The binding this key press reaches is the row's line.
            const auto found = PlayerCore::keyBindings().find(KeyCodeHelper::normalizePlaybackKey(
                KeyCodeHelper::playbackKeyCode(QtKeyEvent::keyEvent(
                    row.key.key, static_cast<unsigned>(row.key.modifiers.toInt())))));
            ASSERT_NE(found, PlayerCore::keyBindings().end());
            EXPECT_EQ(found->second.rawAction(), row.key.action);
            // The press goes to the window as a keyboard event, so it covers the translation from
            // Qt's key as well as the binding. The lookup above follows the same translation only
            // to name the binding expected.
            QTest::keyClick(window.widget(), static_cast<Qt::Key>(row.key.key), row.key.modifiers);
        }
        row.after();
    }
    // Each line was read by a row of the player's command table: none came
    // to the engine as a command the player does not know.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Unsupported legacy command"), std::string::npos) << line;
    }
}

// The pixels of a widget as drawn: none in the red that markup in the
// text would ask for.
bool drawsRed(QWidget& widget) {
    // Strong red with little green and blue. White, grey and black text has all three channels
    // nearly equal, so ordinary text does not count, whatever the theme.
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

// A caption service's refusal, a file name, a track's title: text from
// outside reaches the on-screen message, the window's title line and the
// buffering note as its own characters, never as markup that makes the
// message big and red, adds a heading, or loads a picture.
TEST_F(MainWindowControllerTest, TextFromOutsideIsDrawnAsItsCharacters) {
    MainWindowController& window = open(makeClip("small.mp4", "640x360"));
    // If this were read as markup, the tags would vanish from the text, the letters would turn
    // large and red, and the heading would start a second line. Each of these has its own check
    // below.
    const QString markup = "<font size=7 color=red>HUGE</font><h1>Heading</h1>";
    const std::string outside = markup.toStdString();

    struct Case {
        const char* name;
        std::function<QLabel*()> show;
    };
    // These two views are tested without a window, as only their labels matter; the messages use
    // the panel of the real window.
    AdditionalInfoView info(nullptr);
    BufferIndicatorView buffering(nullptr);
    const std::vector<Case> cases{
        {"service error in a message",
         [&] {
             window.displayOSD(OSDMessage::custom("Live captions: " + outside), true, std::nullopt,
                               {}, {});
             return window.osdPanel()->label();
         }},
        {"file name in a message",
         [&] {
             window.displayOSD(OSDMessage::fileStart(outside + ".mp4"), true, std::nullopt, {}, {});
             return window.osdPanel()->label();
         }},
        {"detail line of a message",
         [&] {
             window.displayOSD(OSDMessage::customWithDetail("Caption service", outside), true,
                               std::nullopt, {}, {});
             return window.osdPanel()->accessoryLabel();
         }},
        {"title line",
         [&] {
             // Gives the label room for the whole title, since the check below looks for the
             // complete markup in its text.
             info.titleLabel()->setMaximumWidth(4000);
             info.setTitle(markup);
             return info.titleLabel();
         }},
        {"buffering detail",
         [&] {
             buffering.setTexts("50%", markup);
             return buffering.detailLabel();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* label = c.show();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Contained rather than equal, because the messages put words of their own around the
        // outside text.
        EXPECT_TRUE(label->text().contains(markup)) << label->text().toStdString();
        // Drawn as one line of its literal characters, tags included.
        const QFontMetrics metrics = label->fontMetrics();
        // Read as markup the tags would take up no room, so a width of at least the full literal
        // text shows that they are drawn.
        EXPECT_GE(label->sizeHint().width(), metrics.horizontalAdvance(markup));
        // Less than two lines high rules out both the large font and a heading on a line of its
        // own.
        EXPECT_LT(label->sizeHint().height(), 2 * metrics.height());
        EXPECT_FALSE(drawsRed(*label));
    }
}

}  // namespace
}  // namespace mirl::testing
