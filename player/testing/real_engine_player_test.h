#pragma once
// The first player over its real controller and engine, with the null audio
// output, on the real clock; the shell records what the player sends it.

#include <memory>

#include "engine/av_player_engine.h"
#include "platform/dispatch/run_loop.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {

class RealEnginePlayerTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        platform::dispatch::MainQueue::setClock(nullptr);
        engineShell = std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::null);
        PlayerCore::setShell(engineShell);
        player = &PlayerCore::firstPlayer();
    }
    void TearDown() override {
        // The engine's own threads may still post work for the player.
        engine().stop();
        platform::dispatch::RunLoop::runUntilIdle();
        PlayerCoreTest::TearDown();
    }
    AVPlayerEngine& engine() { return static_cast<AVPlayerEngine&>(player->playback().engine()); }

    std::shared_ptr<EnginePlayerShell> engineShell;
    PlayerCore* player = nullptr;
};

}  // namespace mirl::testing
