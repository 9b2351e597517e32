// Locations opened through the player over its real controller and engine
// (null audio output): a bare path, a file URL, one whose name needs
// escapes, and a network URL each play, and the player names what it plays
// the same way whichever form it was given in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/real_engine_player_test.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;

class EngineOpenTest : public RealEnginePlayerTest {
  protected:
    void SetUp() override {
        RealEnginePlayerTest::SetUp();
        folder = fs::temp_directory_path() / ("engine-open-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        RealEnginePlayerTest::TearDown();
        fs::remove_all(folder);
    }
    bool historyHas(const std::string& prefix) const {
        const auto& lines = engineShell->transcript;
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }

    fs::path folder;
};

TEST_F(EngineOpenTest, EveryFormOfALocationPlaysAndIsNamedAsWhatItIs) {
    platform::media::testing::LoopbackHttpServer server(
        platform::media::testing::testMediaDirectory());
    const std::string clip = testMediaPath("basic.mp4");
    const std::string spaced = (folder / "a b#1.mp4").string();
    fs::copy_file(clip, spaced);
    struct Case {
        const char* form;
        MediaURL given;
        bool network;
        // The path the player reports for what it plays, and the URL
        // history keeps.
        std::string path;
        std::string recorded;
    } cases[] = {
        {"a bare path", MediaURL{clip}, false, clip, media_url::fileURL(clip)},
        {"a file URL", MediaURL{media_url::fileURL(clip)}, false, clip, media_url::fileURL(clip)},
        {"a file URL with escapes", MediaURL{media_url::fileURL(spaced)}, false, spaced,
         media_url::fileURL(spaced)},
        {"an http URL", MediaURL{server.url("basic.mp4")}, true, "/basic.mp4",
         server.url("basic.mp4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        engineShell->transcript.clear();
        player->openURL(c.given, false);
        ASSERT_TRUE(RunLoop::runUntil(
            [&] {
                return player->info().state() == PlayerState::playing &&
                       historyHas("shell: history ");
            },
            std::chrono::seconds(20)));
        const auto& current = player->info().currentURL();
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(player->info().isNetworkResource, c.network);
        EXPECT_EQ(current->isFileURL(), !c.network);
        EXPECT_EQ(current->path(), c.path);
        EXPECT_TRUE(historyHas("shell: history " + c.recorded + " "))
            << ::testing::PrintToString(engineShell->transcript);
        player->stop();
        ASSERT_TRUE(RunLoop::runUntil([&] { return player->info().state() == PlayerState::idle; },
                                      std::chrono::seconds(10)));
    }
}

}  // namespace
}  // namespace mirl::testing
