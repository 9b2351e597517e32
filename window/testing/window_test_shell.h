#pragma once
// Real players, each with its real controller and engine, shown in the real
// player window: the shell of tests and benchmarks of what the window does.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "engine/av_player_engine.h"
#include "engine/testing/forwarding_engine_delegate.h"
#include "engine/ui/video_view.h"
#include "player/controller_playback.h"
#include "player/testing/engine_player_shell.h"
#include "window/main_window_controller.h"

namespace mirl::testing {

// Holds the engine's report of the first picture back until released, as
// though the picture were still coming.
class FirstPictureHold final : public ForwardingEngineDelegate {
  public:
    using ForwardingEngineDelegate::ForwardingEngineDelegate;
    void engineDidShowFirstPicture() override {
        if (!held_) return ForwardingEngineDelegate::engineDidShowFirstPicture();
        pending_ = true;
    }
    void release() {
        held_ = false;
        if (std::exchange(pending_, false)) ForwardingEngineDelegate::engineDidShowFirstPicture();
    }

  private:
    bool held_ = true;
    bool pending_ = false;
};

class WindowTestShell : public EnginePlayerShell {
  public:
    WindowTestShell() : EnginePlayerShell(platform::media::PlayerAudio::null) {}
    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        auto engine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        engines[player.playerNumber()] = engine;
        auto playback = std::make_unique<ControllerPlayback>(player, engine);
        if (holdFirstPicture) {
            firstPictureHold =
                std::make_shared<FirstPictureHold>(playback->controller().shared_from_this());
            engine->setDelegate(firstPictureHold);
        }
        return playback;
    }
    // The next player made holds its first pictures back in firstPictureHold.
    bool holdFirstPicture = false;
    std::shared_ptr<FirstPictureHold> firstPictureHold;
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override {
        auto& playback = static_cast<ControllerPlayback&>(player.playback());
        const auto& engine = engines.at(player.playerNumber());
        auto window = std::make_unique<MainWindowController>(
            player, engine,
            [engine](int playerNumber, QWidget* parent) {
                return new VideoView(engine, playerNumber, parent);
            },
            playback.controller(), false);
        mainWindows[player.playerNumber()] = window.get();
        if (menuBarFactory) window->setMenuBarFactory(menuBarFactory);
        return window;
    }

    // The window and engine of the player made last; null before any.
    MainWindowController* latestWindow() const {
        return mainWindows.empty() ? nullptr : mainWindows.rbegin()->second;
    }
    AVPlayerEngine* latestEngine() const {
        return engines.empty() ? nullptr : engines.rbegin()->second.get();
    }

    // Stops every window's playback and lets the engines wind down before
    // the widgets go, so that no late picture reaches a released view.
    void releaseWindows() {
        for (auto& [number, window] : mainWindows) window->player().playback().engine().stop();
        processEventsUntil([] { return false; }, 0.2);
        for (auto& [number, window] : mainWindows) window->releaseWidgets();
    }

    // Runs the event loop until `done` holds; false once `seconds` pass first.
    static bool processEventsUntil(const std::function<bool()>& done, double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > seconds * 1000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    // The application's menu bar for each window made; none without.
    std::function<QMenuBar*(QWidget&)> menuBarFactory;
    std::map<int, std::shared_ptr<AVPlayerEngine>> engines;
    std::map<int, MainWindowController*> mainWindows;
};

}  // namespace mirl::testing
