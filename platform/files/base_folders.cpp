/*
 * Resolves each base folder from its environment variable, falling back to a path under the home
 * folder, which itself falls back from HOME to the password entry and then to the root. The
 * application folders append one fixed name to those results. Nothing is cached, so a changed
 * variable shows in the next call. Only runtimeHome() checks that its folder exists.
 */
#include "platform/files/base_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace mirl::platform::files {

namespace {

// The XDG rules ignore a variable that is unset, empty or relative.
std::filesystem::path fromEnvironment(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    // The first character settles empty and relative values at once: an empty string starts with
    // its terminator, not with a slash.
    if (value != nullptr && value[0] == '/') {
        return std::filesystem::path(value);
    }
    return BaseFolders::homeFolder() / fallback;
}

}  // namespace

std::filesystem::path BaseFolders::homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when it has no limit to suggest; the fixed size is used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r() also returns 0 when the user has no entry, and leaves result null. The pw_dir
    // text lies in buffer, so the path has to be built before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return std::filesystem::path(result->pw_dir);
    }
    return std::filesystem::path("/");
}

std::filesystem::path BaseFolders::configHome() {
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path BaseFolders::dataHome() {
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path BaseFolders::cacheHome() {
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path BaseFolders::stateHome() {
    return fromEnvironment("XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> BaseFolders::runtimeHome() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload makes a failed lookup count as no folder instead of throwing.
    if (value == nullptr || value[0] != '/' || !std::filesystem::is_directory(value, error)) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::filesystem::path BaseFolders::appConfigFolder() { return configHome() / appFolderName; }
std::filesystem::path BaseFolders::appDataFolder() { return dataHome() / appFolderName; }
std::filesystem::path BaseFolders::appCacheFolder() { return cacheHome() / appFolderName; }
std::filesystem::path BaseFolders::appStateFolder() { return stateHome() / appFolderName; }

}  // namespace mirl::platform::files
