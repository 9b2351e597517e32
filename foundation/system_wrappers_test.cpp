/*
 * Exercises the power source reader, the sleep preventer and the memory usage logger. Power
 * supplies are small files in a temporary folder, the sleep backend records its calls as strings,
 * and log output goes to a vector through a callback. The sleep tests share a fixture: they change
 * players_ or the defaults, call updateSleepPrevention() and compare the recorded calls. The
 * logger is configured through static calls, so tests that change it reset it at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "foundation/logger.h"
#include "foundation/memory_usage.h"
#include "foundation/power_source.h"
#include "foundation/sleep_preventer.h"
#include "platform/defaults/user_defaults.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::defaults::UserDefaults;

TEST(PowerSourceTest, SnapshotsOfTheMachinesSupplies) {
    // mkdtemp() overwrites the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "mirl-power-XXXXXX").string();
    fs::path root = mkdtemp(pattern.data());
    auto supply = [&](const std::string& name, const std::map<std::string, std::string>& files) {
        fs::create_directories(root / name);
        for (const auto& [file, value] : files) std::ofstream(root / name / file) << value << "\n";
    };
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "57"}});
    auto sources = PowerSource::getList(root);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].type, "AC Power");
    // The mains supply was given no capacity file, so its capacity is expected to be absent, not
    // zero.
    EXPECT_EQ(sources[0].currentCapacity, std::nullopt);
    EXPECT_EQ(sources[1].type, "InternalBattery");
    EXPECT_EQ(sources[1].isCharging, true);
    EXPECT_EQ(sources[1].isCharged, false);
    EXPECT_EQ(sources[1].currentCapacity, 57);
    EXPECT_EQ(sources[1].maxCapacity, 100);
    fs::remove_all(root);
    // With the folder gone, the reader has to return an empty list and not throw.
    EXPECT_TRUE(PowerSource::getList(root).empty());
}

// Writes each backend call down as text, for example "display:" plus the reason, or "release", so
// that one vector comparison checks both the calls and their order. The vector belongs to the
// fixture, because the backend itself is handed over to SleepPreventer.
class FakeBackend : public SleepPreventer::Backend {
  public:
    explicit FakeBackend(std::vector<std::string>& calls) : calls_(calls) {}
    void inhibit(bool allowScreenSaver, std::string_view reason) override {
        calls_.push_back(std::string(allowScreenSaver ? "system" : "display") + ":" +
                         std::string(reason));
    }
    void release() override { calls_.push_back("release"); }

  private:
    std::vector<std::string>& calls_;
};

class SleepPreventerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        defaults_ = std::make_shared<UserDefaults>(std::nullopt);
        UserDefaults::replaceStandardForTesting(defaults_);
        SleepPreventer::setBackendForTesting(std::make_unique<FakeBackend>(calls_));
        // The provider reads players_ when it is called, so a test only has to change the vector
        // before the next update.
        SleepPreventer::setPlayersProvider([this] { return players_; });
        Logger::TestConfiguration logging;
        logging.standardOutput = [this](std::string_view line) { log_.emplace_back(line); };
        // The process id keeps test processes that run side by side out of each other's logs;
        // TearDown() rebuilds the same name to delete the folder.
        logging.logsFolder =
            fs::temp_directory_path() / ("mirl-sleep-test-logs-" + std::to_string(::getpid()));
        Logger::configureForTesting(logging);
    }
    void TearDown() override {
        // The logger lets go first, since its callback appends to log_ and its folder is about to
        // be deleted.
        Logger::resetForTesting();
        fs::remove_all(fs::temp_directory_path() /
                       ("mirl-sleep-test-logs-" + std::to_string(::getpid())));
    }

    bool logged(const std::string& text) const {
        for (const auto& line : log_) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::shared_ptr<UserDefaults> defaults_;
    std::vector<std::string> calls_;
    std::vector<std::string> log_;
    std::vector<SleepPreventer::PlayerState> players_;
};

TEST_F(SleepPreventerTest, PlayingHoldsOneActivityAndPausingReleasesIt) {
    players_ = {{false, false}, {true, false}};
    SleepPreventer::updateSleepPrevention();
    // Nothing changed since the first update, so this one must not take a second activity.
    SleepPreventer::updateSleepPrevention();
    EXPECT_EQ(calls_, std::vector<std::string>{"display:Mirl playback is in progress"});
    EXPECT_TRUE(logged("Preventing screen saver from starting"));
    players_[1].isPlaying = false;
    SleepPreventer::updateSleepPrevention();
    EXPECT_EQ(calls_.back(), "release");
    EXPECT_FALSE(SleepPreventer::isPreventing());
    EXPECT_TRUE(logged("Allowing screen saver to start when inactive"));
}

TEST_F(SleepPreventerTest, AudioWithTheScreenSaverAllowedSwitchesTheActivity) {
    defaults_->set("allowScreenSaverForAudio", true);
    players_ = {{true, false}};
    SleepPreventer::updateSleepPrevention();
    players_ = {{true, true}};
    SleepPreventer::updateSleepPrevention();
    // The display activity has to be released before the system one is taken.
    EXPECT_EQ(calls_, (std::vector<std::string>{"display:Mirl playback is in progress", "release",
                                                "system:Mirl playback is in progress"}));
    EXPECT_TRUE(logged("Preventing system from sleeping"));
}

TEST_F(SleepPreventerTest, SwitchedOffPreventionHoldsNothing) {
    players_ = {{true, false}};
    SleepPreventer::updateSleepPrevention();
    defaults_->set("preventScreenSaver", false);
    SleepPreventer::updateSleepPrevention();
    EXPECT_EQ(calls_.back(), "release");
    SleepPreventer::updateSleepPrevention();
    // Two calls in total, one inhibit and one release: an update with nothing held must not
    // release again.
    EXPECT_EQ(calls_.size(), 2u);
}

TEST(MemoryUsageTest, LineText) {
    EXPECT_EQ(
        MemoryUsage::formatLine("after launching finished", false, "", 0, 123456789, 45678901),
        "Memory usage after launching finished: footprint 123,456,789 b heap 45,678,901 b");
    // A missing label and a missing footprint both drop out of the text, and the function name
    // loses its parentheses before the line number.
    EXPECT_EQ(MemoryUsage::formatLine(std::nullopt, true, "windowDidLoad()", 42, std::nullopt, 5),
              "windowDidLoad:42 Memory usage: heap 5 b");
    EXPECT_EQ(MemoryUsage::formatLine("x", true, "plain", 7, 1, 2),
              "plain:7 Memory usage x: footprint 1 b heap 2 b");
}

TEST(MemoryUsageTest, WritesOneDebugLineUnderMemory) {
    std::vector<std::string> lines;
    Logger::TestConfiguration logging;
    logging.standardOutput = [&](std::string_view line) { lines.emplace_back(line); };
    logging.logsFolder =
        fs::temp_directory_path() / ("mirl-memory-test-logs-" + std::to_string(::getpid()));
    Logger::configureForTesting(logging);
    MemoryUsage::shared().logUsage("now");
    ASSERT_EQ(lines.size(), 1u);
    // The footprint differs from run to run, so the match stops just before the number.
    EXPECT_NE(lines[0].find("[memory][d] Memory usage now: footprint "), std::string::npos);
    Logger::TestConfiguration off;
    off.enabled = false;
    Logger::configureForTesting(off);
    lines.clear();
    MemoryUsage::shared().logUsage("now");
    EXPECT_TRUE(lines.empty());
    Logger::resetForTesting();
    fs::remove_all(fs::temp_directory_path() /
                   ("mirl-memory-test-logs-" + std::to_string(::getpid())));
}

}  // namespace
}  // namespace mirl
