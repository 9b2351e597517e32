/*
 * Gives each test a fresh folder, logger, settings store and main queue before its body runs, and
 * takes the folder, log capture and clock away afterwards. Log lines arrive through a callback
 * into a list guarded by a mutex, so other threads may log while the test reads. A derived fixture
 * that overrides SetUp or TearDown has to call these as well.
 */
#pragma once
// What the subtitle tests share: a scratch folder, captured log lines, an
// in-memory settings store, and an empty main queue on a manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"

namespace mirl::testing {

class SubtitleTestEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("mirl-subtitles-" + std::to_string(::getpid()) + "-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run with the same process id and test name may have left, so that
        // the test starts from an empty folder.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "logs");
        Logger::TestConfiguration configuration;
        // The callback holds `this`, so the logger must be reset before the fixture is destroyed;
        // TearDown does that.
        configuration.standardOutput = [this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            logLines_.emplace_back(line);
        };
        configuration.logsFolder = root_ / "logs";
        Logger::configureForTesting(std::move(configuration));
        defaults_ = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(defaults_);
        // Tasks queued before this test must not run on its clock, so they go before the new clock
        // is set.
        platform::dispatch::MainQueue::discardPending();
        clock_ = std::make_shared<platform::dispatch::ManualClock>();
        platform::dispatch::MainQueue::setClock(clock_);
    }
    void TearDown() override {
        platform::dispatch::MainQueue::discardPending();
        platform::dispatch::MainQueue::setClock(nullptr);
        Logger::resetForTesting();
        std::filesystem::remove_all(root_);
    }

    // Creates a small subtitle (or any) file below the scratch folder.
    std::string touch(const std::string& relative) {
        // `relative` must not be absolute: the path operator would then drop the scratch folder
        // and use it alone.
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written out
        // before the path is returned.
        std::ofstream(file) << "1\n00:00:01,000 --> 00:00:02,000\nx\n";
        return file.string();
    }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex_);
        return logLines_;
    }
    // The captured lines that contain `text`.
    std::vector<std::string> logLinesContaining(const std::string& text) {
        std::vector<std::string> found;
        // Searches a copy. Holding logMutex_ here would deadlock, as logLines() locks it itself
        // and it isn't recursive.
        for (const std::string& line : logLines()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    std::filesystem::path root_;
    std::shared_ptr<platform::defaults::UserDefaults> defaults_;
    std::shared_ptr<platform::dispatch::ManualClock> clock_;

  private:
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

}  // namespace mirl::testing
