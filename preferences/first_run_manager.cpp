/*
 * Keeps one-time steps as empty dot-files whose mere existence is the answer. Marking and querying
 * both resolve the folder afresh through markerFolder(), so setting or clearing the harness
 * variable redirects the very next call. No state is held in memory between calls.
 */
#include "preferences/first_run_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "foundation/utility_directories.h"
#include "platform/files/file_operations.h"

namespace mirl {

std::filesystem::path FirstRunManager::markerFolder() {
    const std::filesystem::path folder = Utility::appSupportDirUrl();
    const char* harness = std::getenv("XCTestConfigurationFilePath");
    // An empty value counts as unset, so the plain support folder is used.
    if (!harness || !*harness) return folder;
    std::filesystem::path perProcess = folder / ("xctest-" + std::to_string(::getpid()));
    try {
        platform::files::createFolders(perProcess);
    } catch (const std::system_error&) {
        // The marker test below then finds nothing, which is the safe answer.
    }
    return perProcess;
}

bool FirstRunManager::hasCompleted(const Key& key) {
    // With an error_code, a failed lookup yields false instead of throwing, so the step counts as
    // not completed.
    std::error_code error;
    return std::filesystem::exists(markerFolder() / ("." + key.rawValue), error);
}

void FirstRunManager::markCompleted(const Key& key) {
    const std::filesystem::path folder = markerFolder();
    try {
        platform::files::createFolders(folder);
    } catch (const std::system_error&) {
        return;
    }
    // O_EXCL: an existing marker is left exactly as it is.
    const int fd = ::open((folder / ("." + key.rawValue)).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace mirl
