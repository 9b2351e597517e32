#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirl::cli {

struct OpenOptions {
    std::vector<std::string> targets;  // URL texts or absolute file paths
    std::optional<std::string> appPath;
    bool wait = false;
    bool separateWindows = false;
};

// Throws CLIError; throws HelpRequested for "--help" / "-h".
OpenOptions parseOpenOptions(const std::vector<std::string>& arguments);
// A URL with a scheme stays as it is; anything else must be an existing path.
std::string normalizeOpenTarget(const std::string& text);
void openInMirlPlay(const OpenOptions& options);
// Builds the launcher's argument list and runs it; throws
// applicationLaunchFailed for a non-zero status.
void runOpenProcess(const OpenOptions& options, const std::vector<std::string>& targets);
// The launcher's argument list for these options and targets.
std::vector<std::string> openProcessArguments(const OpenOptions& options,
                                              const std::vector<std::string>& targets);

std::optional<std::filesystem::path> bundledApplicationPath();
std::optional<std::filesystem::path> installedApplicationPath();

}  // namespace mirl::cli
