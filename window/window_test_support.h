#pragma once
// Real player windows over real players, controllers and engines on Qt's
// offscreen platform, for tests of what the window does with files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/av_player_engine.h"
#include "foundation/media_url.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/controller_playback.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"
#include "window/main_window_controller.h"

namespace mirl::testing {

class WindowTestShell : public EnginePlayerShell {
  public:
    WindowTestShell() : EnginePlayerShell(platform::media::PlayerAudio::null) {}
    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        auto engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        engines[player.playerNumber()] = engine;
        return std::make_unique<ControllerPlayback>(player, engine);
    }
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override {
        auto& playback = static_cast<ControllerPlayback&>(player.playback());
        auto window = std::make_unique<MainWindowController>(
            player, engines.at(player.playerNumber()), playback.controller(), false);
        mainWindows[player.playerNumber()] = window.get();
        if (menuBarFactory) window->setMenuBarFactory(menuBarFactory);
        return window;
    }
    // The application's menu bar for each window made; none without.
    std::function<QMenuBar*(QWidget&)> menuBarFactory;
    std::map<int, std::shared_ptr<AVPlayerEngine>> engines;
    std::map<int, MainWindowController*> mainWindows;
};

// Each case gets a folder of its own with a generated clip.mp4 in it.
class PlayerWindowTest : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "player_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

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
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25:duration=6 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void TearDown() override {
        for (auto& [number, window] : windows->mainWindows) {
            window->player().playback().engine().stop();
        }
        waitFor([] { return false; }, 0.2);
        for (auto& [number, window] : windows->mainWindows) window->releaseWidgets();
        PlayerCoreTest::TearDown();
        driver.reset();
        std::filesystem::remove_all(folder);
    }

    static bool waitFor(const std::function<bool()>& done, double seconds = 60) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > seconds * 1000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    // The first window, once it shows the file's video and its bars.
    MainWindowController& open(const std::filesystem::path& file) {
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
