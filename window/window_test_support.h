/*
 * Sets up a real window environment around each test: an application, a queue driver, a shell for
 * the windows and a generated video. SetUp must install the shell before a test opens a file, and
 * open() then runs the event loop until the first window is ready. TearDown releases the windows
 * first, while the driver they were running with still exists.
 */
#pragma once
// Real player windows over real players, controllers and engines on Qt's
// offscreen platform, for tests of what the window does with files.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/media_url.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"
#include "window/main_window_controller.h"
#include "window/testing/window_test_shell.h"

namespace mirl::testing {

// Each case gets a folder of its own with a generated clip.mp4 in it.
class PlayerWindowTest : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        // Static because QApplication keeps references to argc and argv for as long as it lives,
        // which is beyond this function. An existing instance is reused, since a process can have
        // only one.
        static int argc = 1;
        static char name[] = "player_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // A derived fixture can override this to supply its own shell; SetUp calls it once per test.
    virtual std::shared_ptr<WindowTestShell> makeShell() {
        return std::make_shared<WindowTestShell>();
    }

    void SetUp() override {
        PlayerCoreTest::SetUp();
        platform::dispatch::MainQueue::setClock(nullptr);
        driver = std::make_unique<platform::qt::QtMainQueueDriver>();
        windows = makeShell();
        PlayerCore::setShell(windows);
        folder = caseFolder("mirl-window-files-");
        clip = folder / "clip.mp4";
        // Makes 6 seconds at 25 frames per second, 150 frames of 320 x 240. It needs ffmpeg with
        // libx264 on the path; without it the assertion below fails, and the test body is skipped
        // while TearDown still runs.
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25:duration=6 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void TearDown() override {
        windows->releaseWindows();
        PlayerCoreTest::TearDown();
        driver.reset();
        std::filesystem::remove_all(folder);
    }

    static bool waitFor(const std::function<bool()>& done, double seconds = 60) {
        return WindowTestShell::processEventsUntil(done, seconds);
    }

    // The first window, once it shows the file's video and its bars.
    MainWindowController& open(const std::filesystem::path& file) {
        // The wait tests for an empty map first, because the conditions after it dereference its
        // first entry.
        PlayerCore::openURLs({MediaURL{media_url::fileURL(file.string())}});
        EXPECT_TRUE(waitFor([&] {
            return !windows->mainWindows.empty() &&
                   windows->mainWindows.begin()->second->isVisible() &&
                   windows->mainWindows.begin()->second->isVideoLoaded() &&
                   windows->mainWindows.begin()->second->controlBar();
        }));
        return *windows->mainWindows.begin()->second;
    }

    std::unique_ptr<platform::qt::QtMainQueueDriver> driver;
    std::shared_ptr<WindowTestShell> windows;
    std::filesystem::path folder;
    std::filesystem::path clip;
};

}  // namespace mirl::testing
