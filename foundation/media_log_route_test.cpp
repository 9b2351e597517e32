#include "foundation/media_log_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/logger.h"
#include "foundation/testing/log_capture.h"
#include "platform/media/media_log.h"

namespace mirl {
namespace {

using platform::media::MediaLogLevel;

class MediaLogRouteTest : public ::testing::Test {
  protected:
    void SetUp() override { routeMediaLogIntoLogger(); }
    void TearDown() override { platform::media::setMediaLogHook({}); }
};

TEST_F(MediaLogRouteTest, EachLevelReachesTheLoggerUnderMedia) {
    testing::LogCapture capture;
    const std::vector<std::pair<MediaLogLevel, char>> levels = {{MediaLogLevel::verbose, 'v'},
                                                                {MediaLogLevel::debug, 'd'},
                                                                {MediaLogLevel::warning, 'w'},
                                                                {MediaLogLevel::error, 'e'}};
    std::vector<testing::LogCapture::Line> expected;
    for (const auto& [level, letter] : levels) {
        const std::string message = std::string("a line of level ") + letter;
        platform::media::logMedia(level, message);
        expected.push_back({"media", letter, message});
    }
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(MediaLogRouteTest, URLsTakeTheLoggersPrivacySafeForm) {
    for (const std::string url : {"https://someone:secret@example.org/films/a.mp4?token=abc",
                                  "/home/someone/films/a.mp4", ""}) {
        SCOPED_TRACE(url);
        const std::string shown = platform::media::loggableURL(url);
        EXPECT_EQ(shown, Logger::privacySafeURL(url));
        EXPECT_EQ(shown.find("films"), std::string::npos);
    }
}

}  // namespace
}  // namespace mirl
