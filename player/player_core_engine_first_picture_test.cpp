// A player over its real controller and engine: the work of a start that
// its first picture does not need (the history entry among it) waits for the
// engine's report of that picture, once per load (null audio output).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/real_engine_player_test.h"

namespace mirl::testing {
namespace {

using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;

// Calls its block each time the player announces a file's start.
class StartListener final : public EventCallable {
  public:
    explicit StartListener(std::function<void()> block) : block_(std::move(block)) {}
    void call(const std::vector<std::any>&) override { block_(); }

  private:
    std::function<void()> block_;
};

class EngineFirstPictureTest : public RealEnginePlayerTest {
  protected:
    void SetUp() override {
        RealEnginePlayerTest::SetUp();
        // At each start, work is handed over that waits for the picture: it
        // notes whether the picture was up when it ran.
        player->events().addListener(
            EventController::Name::fileStarted(), "test", std::make_shared<StartListener>([this] {
                ++starts;
                player->afterFirstPicture([this] {
                    const auto item = engine().currentItem();
                    ranWithPictureUp.push_back(item && item->isReadyForDisplay());
                    ranWhileIdle.push_back(player->info().state() == PlayerState::idle);
                });
                ranAtStart = ranWithPictureUp.size();
            }));
    }
    void open(const std::string& path) {
        player->info().setState(PlayerState::loading);
        ASSERT_EQ(
            player->playback().command(PlaybackCommand::loadfile(), {path}, true, Level::debug), 0);
    }
    bool waitUntil(const std::function<bool()>& condition) {
        return RunLoop::runUntil(condition, std::chrono::seconds(10));
    }
    std::size_t historyEntries() const {
        const auto& lines = engineShell->transcript;
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](auto& line) {
            return line.starts_with("shell: history ");
        }));
    }

    int starts = 0;
    std::size_t ranAtStart = 0;
    std::vector<bool> ranWithPictureUp;
    std::vector<bool> ranWhileIdle;
};

TEST_F(EngineFirstPictureTest, TheWorkOfEachStartRunsOnceItsFirstPictureIsUp) {
    // With no file starting, work runs at once.
    bool ranAtOnce = false;
    player->afterFirstPicture([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    // The same file twice: the second load starts where the file starts,
    // without a seek, and waits for its own picture.
    for (std::size_t load = 1; load <= 2; ++load) {
        open(testMediaPath("basic.mp4"));
        ASSERT_TRUE(waitUntil([&] { return ranWithPictureUp.size() == load; })) << load;
        EXPECT_EQ(starts, static_cast<int>(load));
        EXPECT_EQ(ranAtStart, load - 1) << "ran before the picture was reported";
        EXPECT_TRUE(ranWithPictureUp.back()) << load;
        ASSERT_TRUE(waitUntil([&] { return historyEntries() == load; })) << load;
        // A seek of the loaded file is no new start.
        player->seekAbsolute(2);
        ASSERT_TRUE(waitUntil([&] { return engine().currentTime() > 2.2; })) << load;
        EXPECT_EQ(ranWithPictureUp.size(), load);
        EXPECT_EQ(historyEntries(), load);
    }
}

// A file that fails shows no picture: its work goes when the failure is
// reported, before the player goes idle (not at the end of the wait's time
// limit, when it has long been idle).
TEST_F(EngineFirstPictureTest, AFileThatFailsLetsItsWorkGoWhenItEnds) {
    open(testMediaPath("truncated.mp4"));
    ASSERT_TRUE(waitUntil([&] { return !ranWhileIdle.empty(); }));
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(ranWhileIdle.front());
    EXPECT_FALSE(ranWithPictureUp.front());
    EXPECT_EQ(historyEntries(), 0u);
}

}  // namespace
}  // namespace mirl::testing
