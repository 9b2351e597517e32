#pragma once

#include <cstdint>
#include <filesystem>

// Where the logger takes its switches and its folder from.
namespace mirl::logger_environment {

struct Settings {
    bool enableAdvancedSettings = false;
    bool enableLogging = false;
    int64_t logLevel = 1;
};

// "enableAdvancedSettings", "enableLogging" (read only when the first is
// on) and "logLevel", with their registered defaults when unset.
Settings readSettings();

// The application's state folder followed by "Logs".
std::filesystem::path logsFolder();

}  // namespace mirl::logger_environment
