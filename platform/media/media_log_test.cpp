// The layer's log lines reach the hook a program installs, with their
// level, and name a URL only in the form the hook gives.
#include "platform/media/media_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/media/player.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"

namespace mirl::platform::media {
namespace {

using testing::testMediaPath;
using testing::waitUntil;

class RecordingHook {
  public:
    RecordingHook() {
        setMediaLogHook({[this](MediaLogLevel level, const std::string& message) {
                             std::lock_guard lock(mutex_);
                             lines_.emplace_back(level, message);
                         },
                         [](const std::string&) { return std::string("<the-url>"); }});
    }
    ~RecordingHook() { setMediaLogHook({}); }

    std::vector<std::pair<MediaLogLevel, std::string>> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool has(MediaLogLevel level, const std::string& part) const {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](const auto& line) {
            return line.first == level && line.second.find(part) != std::string::npos;
        });
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<MediaLogLevel, std::string>> lines_;
};

// Plays the clip until its item fails.
void failToPlay(const std::string& clip) {
    Player player(PlayerAudio::null);
    auto item = PlayerItem::make(Asset::make(testMediaPath(clip)));
    player.replaceCurrentItem(item);
    ASSERT_TRUE(waitUntil([&] { return item->status() == PlayerItemStatus::failed; }));
    player.replaceCurrentItem(nullptr);
}

TEST(MediaLogTest, AFailedItemIsAnErrorLineThatNamesItsURLOnlyInTheHooksForm) {
    RecordingHook hook;
    failToPlay("truncated.mp4");
    EXPECT_TRUE(hook.has(MediaLogLevel::error, "item failed: "));
    EXPECT_TRUE(hook.has(MediaLogLevel::error, " url=<the-url>"));
    for (const auto& line : hook.lines())
        EXPECT_EQ(line.second.find("truncated.mp4"), std::string::npos) << line.second;
}

TEST(MediaLogTest, FFmpegsOwnComplaintsArriveAsVerboseLines) {
    RecordingHook hook;
    failToPlay("truncated.mp4");
    EXPECT_TRUE(hook.has(MediaLogLevel::verbose, "moov atom not found"));
    for (const auto& [level, message] : hook.lines()) {
        if (level == MediaLogLevel::verbose) {
            EXPECT_EQ(message.rfind("ffmpeg: ", 0), 0u) << message;
        }
    }
}

TEST(MediaLogTest, WithTheHookRemovedNothingReachesIt) {
    RecordingHook hook;
    setMediaLogHook({});
    failToPlay("truncated.mp4");
    EXPECT_TRUE(hook.lines().empty());
    // A line that still asks for a URL never gets the URL itself.
    EXPECT_EQ(loggableURL(testMediaPath("truncated.mp4")), "<redacted-url>");
}

}  // namespace
}  // namespace mirl::platform::media
