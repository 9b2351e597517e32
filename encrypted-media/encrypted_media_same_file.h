#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace mirl {

// Both paths name one file once symbolic links are resolved and both are
// made absolute and plain.
inline bool namesSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ignored;
    const auto resolve = [&](const std::filesystem::path& p) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ignored), ignored)
            .lexically_normal();
    };
    return resolve(a) == resolve(b);
}

// Anything at the path, a dangling symbolic link included.
inline bool entryExists(const std::filesystem::path& url) {
    struct stat status {};
    return ::lstat(url.c_str(), &status) == 0;
}

}  // namespace mirl
