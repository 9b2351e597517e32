#pragma once
// The controller over the real engine, playing generated clips with the
// null audio output, on the real clock.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "engine/av_player_engine.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/playback_controller_test_support.h"

namespace mirl::testing {

class RealEngineControllerTest : public PlaybackControllerTest {
  protected:
    void SetUp() override {
        PlaybackControllerTest::SetUp();
        platform::dispatch::MainQueue::setClock(nullptr);
        controller.reset();
        engine.reset();
        realEngine = AVPlayerEngine::create(platform::media::PlayerAudio::null);
        controller = PlaybackController::create(player, realEngine);
    }
    void TearDown() override {
        if (realEngine) realEngine->stop();
        controller.reset();
        realEngine.reset();
        PlaybackControllerTest::TearDown();
    }

    static std::string clip(const std::string& name) {
        return platform::media::testing::testMediaPath(name);
    }
    std::size_t count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(player.calls.begin(), player.calls.end(), call));
    }
    bool waitFor(const std::string& call, std::size_t times = 1) {
        return platform::dispatch::RunLoop::runUntil([&] { return count(call) >= times; },
                                                     std::chrono::seconds(10));
    }
    bool waitForPrefix(const std::string& prefix) {
        return platform::dispatch::RunLoop::runUntil(
            [&] {
                return std::any_of(player.calls.begin(), player.calls.end(),
                                   [&](const std::string& c) { return c.starts_with(prefix); });
            },
            std::chrono::seconds(10));
    }
    // Paused: loaded and kept paused (a paused load alone still plays once
    // the item is ready, unless the user asked files to open paused).
    void open(const std::string& path, bool paused) {
        setPreference(Preference::Key::pauseWhenOpen, paused);
        controller->setFlag("pause", paused, Level::debug);
        ASSERT_EQ(run("loadfile", {path}), 0);
    }

    std::shared_ptr<AVPlayerEngine> realEngine;
};

}  // namespace mirl::testing
