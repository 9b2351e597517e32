#pragma once

// Snapshots of what a name or an open descriptor refers to, for checking
// that a file is still the one a job started with before it is moved,
// replaced or removed.
//
// POSIX failures throw std::system_error carrying errno in its code()
// (std::generic_category()).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace mirl::platform::files {

// Device, inode, size and modification time. Two identities are equal
// when all five fields are; sameFile() compares device and inode only.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;  // a negative size from the system is taken as 0
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
    bool sameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

enum class FileType { regular, directory, symbolicLink, other };

enum class Links {
    follow,    // stat: a symbolic link stands for its target
    noFollow,  // lstat: a symbolic link is looked at itself
};

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

struct FileStatus {
    FileType type = FileType::other;
    std::uint64_t linkCount = 0;
    FileIdentity identity;
    FileTime modified;
    FileTime accessed;
};

// The status of the entry at the path. Absent when nothing exists there
// (ENOENT); any other failure throws.
std::optional<FileStatus> statusOf(const std::filesystem::path& path, Links links);

// The same for a name inside the folder open as `folderDescriptor`
// (fstatat), so that a renamed or replaced parent cannot redirect it.
std::optional<FileStatus> statusAt(int folderDescriptor, const std::filesystem::path& name,
                                   Links links);

// The status of an open descriptor (fstat); throws on failure.
FileStatus statusOf(int descriptor);

}  // namespace mirl::platform::files
