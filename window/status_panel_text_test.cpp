/*
 * Checks the status panel texts against whole expected strings, so the wording, the number
 * formatting and the order of precedence are covered together. The indicator tests set fields
 * directly on a real PlaybackInfo, with no player behind it; the battery tests build their power
 * sources by hand.
 */
#include "window/status_panel_text.h"

#include <gtest/gtest.h>

#include "player/playback_info.h"

namespace mirl {
namespace {

// PlaybackInfo needs an owner to be constructed; this one ignores the log and now-playing calls.
class QuietOwner final : public PlaybackInfo::Owner {
  public:
    void log(const std::string&, Logger::Level) const override {}
    bool isLastActive() const override { return true; }
    void refreshNowPlaying() override {}
};

class StatusPanelTextTest : public ::testing::Test {
  protected:
    // Must stay declared before info, which is constructed with a reference to it; members are
    // built in declaration order and destroyed in reverse.
    QuietOwner owner;
    PlaybackInfo info{owner};
};

TEST_F(StatusPanelTextTest, WaitingForTheCacheShowsItsFillAndTheDownload) {
    info.pausedForCache = true;
    info.bufferingState = 42;
    // 1572864 is 1.5 * 1024 * 1024, so the size reads 1.5 MiB, while the speed is divided by 1000.
    info.cacheUsed = 1572864;
    info.cacheSpeed = 320000;
    EXPECT_EQ(StatusPanelText::networkState(info, true, true),
              (StatusPanelText::Indicator{"Buffering… 42%", "1.5 MiB (320 KB/s)"}));
    // Seeking too: the cache wait wins.
    info.isSeeking = true;
    EXPECT_EQ(StatusPanelText::networkState(info, true, true)->progress, "Buffering… 42%");
}

TEST_F(StatusPanelTextTest, EachPreferenceHidesOnlyItsOwnState) {
    info.pausedForCache = true;
    // Nothing is seeking yet, so the disabled buffering state leaves no indicator at all.
    EXPECT_EQ(StatusPanelText::networkState(info, false, true), std::nullopt);
    info.isSeeking = true;
    // The buffering state is off, so the seek shows.
    EXPECT_EQ(StatusPanelText::networkState(info, false, true),
              (StatusPanelText::Indicator{"Seeking…", "0 B (0 B/s)"}));
    EXPECT_EQ(StatusPanelText::networkState(info, false, false), std::nullopt);
    info.pausedForCache = info.isSeeking = false;
    EXPECT_EQ(StatusPanelText::networkState(info, true, true), std::nullopt);
}

TEST_F(StatusPanelTextTest, OnlyAStreamShowsItIsOpening) {
    EXPECT_EQ(StatusPanelText::openingStream(true),
              (StatusPanelText::Indicator{"Opening stream…", ""}));
    EXPECT_EQ(StatusPanelText::openingStream(false), std::nullopt);
}

TEST(StatusPanelBatteryTest, TheFirstInternalBatteryWithACapacityCounts) {
    PowerSource mains;
    mains.type = "AC Power";
    // Mains reports a capacity too and stands first in the list, so a search that ignored the type
    // would give "100%".
    mains.currentCapacity = 100;
    PowerSource battery;
    battery.type = "InternalBattery";
    battery.currentCapacity = 87;
    PowerSource unknownBattery;
    unknownBattery.type = "InternalBattery";
    EXPECT_EQ(StatusPanelText::batteryText({mains, battery}), "87%");
    // A desktop machine: no battery at all.
    EXPECT_EQ(StatusPanelText::batteryText({mains}), std::nullopt);
    EXPECT_EQ(StatusPanelText::batteryText({}), std::nullopt);
    // The first battery reports no capacity: nothing, though a second would.
    EXPECT_EQ(StatusPanelText::batteryText({unknownBattery, battery}), std::nullopt);
}

}  // namespace
}  // namespace mirl
