#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/sleep_preventer.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "player/testing/log_line_collector.h"
#include "player/testing/recording_player_shell.h"
#include "preferences/preference.h"

namespace mirl::testing {

using Lines = std::vector<std::string>;
using DeviceList = std::vector<std::map<std::string, std::any>>;

// A track-list entry as the engine reports it, with no flag set.
inline TrackEntry trackEntry(std::int64_t id, const std::string& type) {
    return TrackEntry{{"id", id},       {"type", type},      {"default", false}, {"forced", false},
                      {"image", false}, {"selected", false}, {"external", false}};
}

inline std::vector<std::int64_t> trackIds(const std::vector<PlaybackTrack>& tracks) {
    std::vector<std::int64_t> result;
    for (const auto& track : tracks) result.push_back(track.id());
    return result;
}

// Each case gets an empty registry over a recording shell, a fresh
// in-memory preference store with the defaults registered, a manual clock
// and the players' log lines ("[l] message").
class PlayerCoreTest : public ::testing::Test {
  protected:
    using Level = Logger::Level;

    struct QuietSleepBackend : SleepPreventer::Backend {
        void inhibit(bool, std::string_view) override {}
        void release() override {}
    };

    void SetUp() override {
        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();
        SleepPreventer::setBackendForTesting(std::make_unique<QuietSleepBackend>());

        platform::dispatch::MainQueue::discardPending();
        clock = std::make_shared<platform::dispatch::ManualClock>();
        platform::dispatch::MainQueue::setClock(clock);

        Logger::TestConfiguration configuration;
        configuration.level = Level::verbose;
        configuration.standardOutput = logLineCollector(lines, linesGuard);
        Logger::configureForTesting(std::move(configuration));

        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
    }

    void TearDown() override {
        PlayerCore::resetForTesting();
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        Logger::resetForTesting();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }

    void setPreference(const Preference::Key& key, bool value) {
        Preference::set(platform::defaults::Value(value), key);
    }

    static MediaURL file(const std::string& path) { return MediaURL{media_url::fileURL(path)}; }

    // An empty folder of this case's own, named `prefix`, the process and
    // the case; the test removes it.
    static std::filesystem::path caseFolder(const std::string& prefix) {
        const auto folder = std::filesystem::temp_directory_path() /
                            (prefix + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Runs what the players queued on the main queue.
    static void nextTurn() { platform::dispatch::MainQueue::runReady(); }

    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::shared_ptr<platform::dispatch::ManualClock> clock;
    std::shared_ptr<RecordingPlayerShell> shell;
    std::vector<std::string> lines;
    // Held by the log output while it appends to `lines`.
    mutable std::mutex linesGuard;
};

// The registry's first player, with the playback and main window the
// recording shell made for it.
class FirstPlayerTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        player = &PlayerCore::firstPlayer();
        playback = shell->playbacks[0];
        window = shell->windows[0];
    }

    PlayerCore* player = nullptr;
    RecordingPlayback* playback = nullptr;
    RecordingWindow* window = nullptr;
};

}  // namespace mirl::testing
