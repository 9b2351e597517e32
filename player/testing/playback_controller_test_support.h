#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logger.h"
#include "foundation/utility_resume_positions.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "player/playback_controller.h"
#include "player/testing/fake_playback_engine.h"
#include "player/testing/fake_playback_player_core.h"
#include "player/testing/log_line_collector.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_support.h"

namespace mirl::testing {

// A test name for a table row: its number and its text, letters and digits
// only.
inline std::string caseName(std::size_t index, const std::string& text) {
    std::string name = std::to_string(index) + "_";
    for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Each case gets a controller over a recording engine and player, a fresh
// in-memory preference store with the defaults registered, its own data
// folder (so resume files land in a scratch folder), a manual clock, and
// the controller's log lines (message part only).
class PlaybackControllerTest : public ::testing::Test {
  protected:
    using Level = Logger::Level;

    void SetUp() override {
        namespace fs = std::filesystem;
        // One folder per process: the data folders are resolved once per
        // process, so every case of a run shares it and starts it empty.
        scratch = fs::temp_directory_path() / ("mirl-player-test-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        Utility::clearWatchLaterConfigs();

        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();

        platform::dispatch::MainQueue::discardPending();
        clock = std::make_shared<platform::dispatch::ManualClock>();
        platform::dispatch::MainQueue::setClock(clock);

        Logger::TestConfiguration configuration;
        configuration.level = Level::verbose;
        configuration.logsFolder = scratch / "logs";
        configuration.standardOutput = logLineCollector(lines, linesGuard);
        Logger::configureForTesting(std::move(configuration));

        engine = std::make_shared<FakePlaybackEngine>();
        controller = PlaybackController::create(player, engine);
        engine->calls.clear();
    }

    void TearDown() override {
        controller.reset();
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        Logger::resetForTesting();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
        std::filesystem::remove_all(scratch);
    }

    void setPreference(const Preference::Key& key, Preference::Value value) {
        Preference::set(std::move(value), key);
    }

    // Runs the queued main-thread work, including what it queues.
    void drain() { platform::dispatch::RunLoop::runUntilIdle(); }

    std::int32_t run(const std::string& name, std::vector<std::optional<std::string>> args = {}) {
        return controller->command(PlaybackCommand(name), args, false, Level::debug, nullptr);
    }

    bool logged(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::filesystem::path scratch;
    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::shared_ptr<platform::dispatch::ManualClock> clock;
    std::vector<std::string> lines;
    // Held by the log output while it appends to `lines`.
    mutable std::mutex linesGuard;
    FakePlaybackPlayerCore player;
    std::shared_ptr<FakePlaybackEngine> engine;
    std::shared_ptr<PlaybackController> controller;
};

}  // namespace mirl::testing
