/*
 * Turns the results of fstatat() and fstat() into a FileStatus. The path form goes through
 * statusAt() with the current folder as its base, and the descriptor form calls fstat() itself.
 * Both end in fromStat(), so identities taken either way can be compared field by field.
 */
#include "platform/files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace mirl::platform::files {

namespace {

FileTime timeOf(const timespec& value) {
    // The nanoseconds count forward even before the epoch: -1 s with 250,000,000 ns gives -0.75 s.
    return FileTime(std::chrono::seconds(value.tv_sec) + std::chrono::nanoseconds(value.tv_nsec));
}

FileStatus fromStat(const struct stat& info) {
    FileStatus status;
    // Devices, pipes and sockets match no branch and keep the default type, other. statusAt()
    // yields a symbolic link only with Links::noFollow.
    if (S_ISREG(info.st_mode)) {
        status.type = FileType::regular;
    } else if (S_ISDIR(info.st_mode)) {
        status.type = FileType::directory;
    } else if (S_ISLNK(info.st_mode)) {
        status.type = FileType::symbolicLink;
    }
    status.linkCount = static_cast<std::uint64_t>(info.st_nlink);
    status.identity.device = static_cast<std::uint64_t>(info.st_dev);
    status.identity.inode = static_cast<std::uint64_t>(info.st_ino);
    status.identity.size = info.st_size < 0 ? 0 : static_cast<std::int64_t>(info.st_size);
    status.identity.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    status.identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    status.modified = timeOf(info.st_mtim);
    status.accessed = timeOf(info.st_atim);
    return status;
}

}  // namespace

// An absolute name makes fstatat() ignore folderDescriptor, so the name must be relative for the
// folder to count.
std::optional<FileStatus> statusAt(int folderDescriptor, const std::filesystem::path& name,
                                   Links links) {
    struct stat info {};
    int flags = links == Links::noFollow ? AT_SYMLINK_NOFOLLOW : 0;
    if (fstatat(folderDescriptor, name.c_str(), &info, flags) != 0) {
        // A followed link whose target is gone also counts as absent. A path that runs through a
        // regular file, such as file/child, gives ENOTDIR and throws.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw std::system_error(errno, std::generic_category(), "stat");
    }
    return fromStat(info);
}

std::optional<FileStatus> statusOf(const std::filesystem::path& path, Links links) {
    return statusAt(AT_FDCWD, path, links);
}

// Nothing is optional here: an open descriptor still refers to its file after the name is removed,
// so a failure is an error.
FileStatus statusOf(int descriptor) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        throw std::system_error(errno, std::generic_category(), "fstat");
    }
    return fromStat(info);
}

}  // namespace mirl::platform::files
