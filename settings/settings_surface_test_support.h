/*
 * Builds a working player and settings window for each test and takes them down again, keeping
 * their files in a scratch folder named after the process. A test calls open() to play the shared
 * clip and get its window, changes a setting through interfacePane() and choose(), then uses
 * waitFor() or settle() to let the event loop carry the change across. The player reaches its
 * windows through the shell SetUp() installs, and the fixture looks at the same shell to find
 * them. SetUpTestSuite() must have created the application before any widget is made.
 */
#pragma once
// A real player window playing a generated clip, and the real settings
// window beside it, with an in-memory preference store of the case's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"
#include "settings/liquid_settings_window_controller.h"
#include "settings/pref_ui_view_controller.h"
#include "settings/settings_window_factory.h"
#include "window/testing/window_test_shell.h"

namespace mirl::testing {

class SettingsSurfaceFixture : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, so an existing one is reused.
        if (QApplication::instance()) return;
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static. The object itself is never deleted and lasts until the process ends.
        static int argc = 1;
        static char name[] = "settings_surface_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        // Clearing the folder first drops whatever an earlier run with the same id left behind.
        scratch_ = std::filesystem::path(MIRL_BINARY_DIR) / "settings-surface-test" /
                   std::to_string(::getpid());
        std::filesystem::remove_all(scratch_);
        for (const char* name : {"data", "cache", "config", "state"})
            std::filesystem::create_directories(scratch_ / name);
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (scratch_ / "state").c_str(), 1);
        // The XDG variables are set before this call, so anything that looks up its folders from
        // here on finds the scratch ones and not the user's own.
        PlayerCoreTest::SetUp();
        platform::dispatch::MainQueue::setClock(nullptr);
        driver_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        windows = std::make_shared<WindowTestShell>();
        PlayerCore::setShell(windows);
        settings_ = makeSettingsWindowController();
    }

    void TearDown() override {
        // The settings window goes first, while the player it acts on still exists, and the
        // player's windows follow. The queue driver outlasts the base class's TearDown(), and the
        // folder is removed last.
        settings_.reset();
        windows->releaseWindows();
        PlayerCoreTest::TearDown();
        driver_.reset();
        std::filesystem::remove_all(scratch_);
    }

    static bool waitFor(const std::function<bool()>& done, double seconds = 30) {
        return WindowTestShell::processEventsUntil(done, seconds);
    }
    static void settle() {
        // The condition is never true, so events are processed for the whole 0.05 seconds. This
        // suits checks that nothing changed, where there is no condition to wait for.
        WindowTestShell::processEventsUntil([] { return false; }, 0.05);
    }

    // A 30-second clip, 640 × 360, made once for every case.
    static std::string clip() {
        // The clip sits one level above scratch_, so TearDown() leaves it in place for later cases
        // and runs.
        const auto folder = std::filesystem::path(MIRL_BINARY_DIR) / "settings-surface-test";
        const auto path = folder / "clip.mp4";
        if (std::filesystem::exists(path)) return path.string();
        std::filesystem::create_directories(folder);
        // Cases run in parallel processes, each writing a name of its own.
        const std::string partial = path.string() + "." + std::to_string(::getpid()) + ".mp4";
        // The 30-second duration is what tests look for as 00:30. The move runs only if ffmpeg
        // succeeds, and within one folder it is a rename, so the final name never shows a
        // half-written clip. Two processes that both find it missing each make one, and the later
        // rename replaces the earlier.
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=640x360:rate=25:duration=30 -f lavfi -i sine=duration=30 "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" +
            partial + "' && mv '" + partial + "' '" + path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path.string();
    }

    // The first window once it shows the clip and its bars.
    MainWindowController& open() {
        const std::string path = clip();
        PlayerCore::openURLs({MediaURL{"file://" + path}});
        // The empty() test comes first so that begin() is not dereferenced before a window exists.
        // The control bar is part of the condition because tests use it as soon as this returns.
        EXPECT_TRUE(waitFor([&] {
            return !windows->mainWindows.empty() &&
                   windows->mainWindows.begin()->second->isVisible() &&
                   windows->mainWindows.begin()->second->isVideoLoaded() &&
                   windows->mainWindows.begin()->second->controlBar();
        })) << path;
        return *windows->mainWindows.begin()->second;
    }

    // Casting to a reference throws std::bad_cast when the pane at this index is of another type,
    // so a wrong index fails here at once.
    template <typename Pane>
    Pane& pane(std::size_t index) {
        settings_->showPane(index);
        return dynamic_cast<Pane&>(*settings_->viewControllers()[index]);
    }
    PrefUIViewController& interfacePane() { return pane<PrefUIViewController>(1); }

    // As the user picks the item of that stored value from the pop-up.
    static void choose(QComboBox& box, std::int64_t value) {
        // findData() gives -1 when no item carries the value. The ASSERT then leaves only this
        // function, and the calling test carries on.
        const int index = box.findData(QVariant::fromValue<qlonglong>(value));
        ASSERT_GE(index, 0) << box.objectName().toStdString() << " has no " << value;
        // Qt emits activated() only when a user picks an item, not on setCurrentIndex(), so it is
        // emitted by hand for handlers connected to it.
        box.setCurrentIndex(index);
        box.activated(index);
        settle();
    }

    std::filesystem::path scratch_;
    std::unique_ptr<platform::qt::QtMainQueueDriver> driver_;
    std::shared_ptr<WindowTestShell> windows;
    std::unique_ptr<LiquidSettingsWindowController> settings_;
};

}  // namespace mirl::testing
