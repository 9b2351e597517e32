// A file that cannot be played, opened through the player over its real
// controller and engine: the load fails and the user is told why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/real_engine_player_test.h"

namespace mirl::testing {
namespace {

using platform::dispatch::RunLoop;

class EngineOpenFailureTest : public RealEnginePlayerTest {
  protected:
    // The server counts on its own threads, which wake no main queue:
    // look again every few milliseconds.
    static bool turnUntil(const std::function<bool()>& done, int turns = 2000) {
        for (; turns > 0; --turns) {
            if (done()) return true;
            RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(10));
        }
        return done();
    }
    std::size_t alerts() const {
        const auto& lines = engineShell->transcript;
        return static_cast<std::size_t>(
            std::count(lines.begin(), lines.end(), "shell: alert error_open"));
    }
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

// The start of an MP4 file: FFmpeg takes what follows for one.
const std::string kFileTypeBox(
    "\0\0\0\x18"
    "ftypisom\0\0\x02\0isomiso2",
    24);

// A server that answers "video/mp4" with no length and bytes that are no
// media, for ever: bytes that look like no format at all, and bytes that
// begin as an MP4 file. Either open fails with the open-error alert (the
// second when the load timeout has passed), and the connection is closed.
TEST_F(EngineOpenFailureTest, AnEndlessResponseThatIsNoMediaFailsWithTheOpenError) {
    platform::media::testing::LoopbackHttpServer server(
        platform::media::testing::testMediaDirectory());
    server.serveEndless("noise.mp4", "video/mp4");
    server.serveEndless("header.mp4", "video/mp4", kFileTypeBox);
    for (const std::string name : {"noise.mp4", "header.mp4"}) {
        SCOPED_TRACE(name);
        engineShell->alertDetails.clear();
        engineShell->transcript.clear();
        player->openURL(MediaURL{server.url(name)}, false);
        ASSERT_TRUE(RunLoop::runUntil([&] { return alerts() > 0; }, std::chrono::seconds(90)));
        RunLoop::runUntilIdle();
        EXPECT_EQ(alerts(), 1u);
        ASSERT_EQ(engineShell->alertDetails.size(), 1u);
        EXPECT_TRUE(engineShell->alertDetails[0].starts_with(name + "\n\n"))
            << engineShell->alertDetails[0];
        EXPECT_EQ(player->info().state(), PlayerState::idle);
        EXPECT_TRUE(turnUntil([&] { return server.endlessConnections() == 0; }));
    }
}

// The user opens another file while a response that looks like media is
// still being read: its connection is closed, and the abandoned load
// reports nothing.
TEST_F(EngineOpenFailureTest, AnAbandonedLoadClosesItsConnection) {
    platform::media::testing::LoopbackHttpServer server(
        platform::media::testing::testMediaDirectory());
    server.serveEndless("header.mp4", "video/mp4", kFileTypeBox);
    player->openURL(MediaURL{server.url("header.mp4")}, false);
    ASSERT_TRUE(turnUntil([&] { return server.endlessConnections() > 0; }));
    player->openURL(
        MediaURL{media_url::fileURL(platform::media::testing::testMediaPath("basic.mp4"))}, false);
    EXPECT_TRUE(turnUntil([&] { return server.endlessConnections() == 0; }));
    // Closed, not reopened.
    EXPECT_FALSE(turnUntil([&] { return server.endlessConnections() > 0; }, 30));
    EXPECT_TRUE(RunLoop::runUntil([&] { return player->info().state() == PlayerState::playing; },
                                  std::chrono::seconds(20)));
    RunLoop::runUntilIdle();
    EXPECT_EQ(alerts(), 0u);
}

}  // namespace
}  // namespace mirl::testing
