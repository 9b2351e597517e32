/*
 * Supplies the fixture that isolates preference tests from the user's real settings and log files.
 * SetUp swaps in a private store and routes log output into lines, and TearDown undoes both.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logger.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace mirl {

// Each case gets a fresh in-memory store with the defaults registered, and
// the log lines it produced (the message part only).
class PreferencesTest : public ::testing::Test {
  protected:
    // The store has to be swapped in before the defaults are registered, so that they land in this
    // test's store and not in the one before it.
    void SetUp() override {
        store = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store);
        Preference::registerDefaults();
        enableLog(Logger::Level::verbose);
    }
    // The logger is reset first, because its output callback points to this fixture and its folder
    // is deleted next.
    void TearDown() override {
        Logger::resetForTesting();
        // With an error code, a folder that was never created or cannot be removed does not throw
        // out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(logsFolder(), ignored);
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }

    // Can be called again within a test to change the level; lines collected earlier stay in the
    // list.
    void enableLog(Logger::Level level, bool enabled = true) {
        Logger::TestConfiguration configuration;
        configuration.enabled = enabled;
        configuration.level = level;
        configuration.logsFolder = logsFolder();
        configuration.standardOutput = [this](std::string_view text) {
            // A text without a space is kept whole, because npos + 1 wraps round to 0.
            std::string line(text);
            while (!line.empty() && line.back() == '\n') line.pop_back();
            // "HH:MM:SS.mmm [subsystem][l] message" -> "[subsystem][l] message"
            lines.push_back(line.substr(line.find(' ') + 1));
        };
        Logger::configureForTesting(std::move(configuration));
    }

    // The process id keeps test programs that run at the same time out of each other's folder.
    static std::filesystem::path logsFolder() {
        return std::filesystem::temp_directory_path() /
               ("mirl-prefs-test-logs-" + std::to_string(::getpid()));
    }

    std::shared_ptr<platform::defaults::UserDefaults> store;
    std::vector<std::string> lines;
};

}  // namespace mirl
