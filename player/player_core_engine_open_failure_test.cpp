// A file that cannot be played, opened through the player over its real
// controller and engine: the load fails and the user is told why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

class EngineOpenFailureTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        engineShell = std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::null);
        PlayerCore::setShell(engineShell);
        player = &PlayerCore::firstPlayer();
    }
    void TearDown() override {
        player->playback().engine().stop();
        RunLoop::runUntilIdle();
        PlayerCoreTest::TearDown();
    }
    std::size_t alerts() const {
        const auto& lines = engineShell->transcript;
        return static_cast<std::size_t>(
            std::count(lines.begin(), lines.end(), "shell: alert error_open"));
    }

    std::shared_ptr<EnginePlayerShell> engineShell;
    PlayerCore* player = nullptr;
};

// An MP4 with its index at the end, from a server that sends only the whole
// file: the index lies past the data, so nothing can ever be shown. The load
// fails (well within the stall timeout) with the open-error alert naming the
// file and the reason, instead of a window that stays black.
TEST_F(EngineOpenFailureTest, AnHTTPFileWithItsIndexLastAndNoRangesFailsWithTheOpenError) {
    platform::media::testing::LoopbackHttpServer server(
        platform::media::testing::testMediaDirectory());
    server.refuseRanges("basic.mp4");
    player->openURL(MediaURL{server.url("basic.mp4")}, false);
    ASSERT_TRUE(RunLoop::runUntil([&] { return alerts() > 0; }, std::chrono::seconds(60)));
    RunLoop::runUntilIdle();
    EXPECT_EQ(alerts(), 1u);
    ASSERT_EQ(engineShell->alertDetails.size(), 1u);
    EXPECT_TRUE(engineShell->alertDetails[0].starts_with("basic.mp4\n\n"))
        << engineShell->alertDetails[0];
    EXPECT_NE(engineShell->alertDetails[0].find("byte ranges"), std::string::npos);
    EXPECT_EQ(player->info().state(), PlayerState::idle);
}

}  // namespace
}  // namespace mirl::testing
