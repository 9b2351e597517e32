#pragma once

#include <cstdint>
#include <filesystem>

// Where the logger takes its switches and its folder from. Kept apart so the
// logger depends on nothing above the platform layers.
namespace mirl::logger_environment {

struct Settings {
    bool enableAdvancedSettings = false;
    bool enableLogging = false;
    int64_t logLevel = 1;
};

// The three preferences that steer logging, with their registered defaults
// when unset.
Settings readSettings();

// The folder that holds one folder per launch: the state folder of the
// application followed by "Logs".
std::filesystem::path logsFolder();

}  // namespace mirl::logger_environment
