/*
 * Opens a folder once, remembers its device and inode, and runs each entry operation relative to
 * that descriptor after checking that the name is a plain entry name. The path itself is used
 * again only to test whether it still leads to the same folder. Identities returned for entries
 * are snapshots that callers compare later to notice a change.
 */
#include "encrypted-media/encrypted_media_anchored_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "encrypted-media/encrypted_media_restoration_error.h"
#include "platform/files/file_operations.h"

namespace mirl {

namespace {

using Case = EncryptedMediaRestorationError::Case;

// O_NOFOLLOW refuses a symbolic link only as the last part of the path; links in earlier parts are
// still followed.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads errno, so it has to be called before anything else can overwrite it.
std::system_error lastError() { return {errno, std::generic_category()}; }

void requireSafe(const std::string& name) {
    if (!EncryptedMediaAnchoredDirectory::isSafeEntryName(name)) {
        throw EncryptedMediaRestorationError(Case::sourceChanged);
    }
}

}  // namespace

EncryptedMediaAnchoredDirectory::EncryptedMediaAnchoredDirectory(const std::filesystem::path& url)
    : url_(url.lexically_normal()) {
    // A trailing slash leaves an empty file name: "/a/b/" becomes "/a/b", while "/" has no
    // relative part and stays as it is.
    if (!url_.has_filename() && url_.has_relative_path()) url_ = url_.parent_path();
    descriptor_ = ::open(url_.c_str(), folderFlags);
    if (descriptor_ < 0) throw lastError();
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || !S_ISDIR(status.st_mode)) {
        const int code = S_ISDIR(status.st_mode) ? errno : ENOTDIR;
        ::close(descriptor_);
        throw std::system_error(code, std::generic_category());
    }
    identity_ = {static_cast<std::uint64_t>(status.st_dev),
                 static_cast<std::uint64_t>(status.st_ino)};
}

// Runs only for a fully constructed object, so the descriptor is open; a constructor that throws
// never gets here.
EncryptedMediaAnchoredDirectory::~EncryptedMediaAnchoredDirectory() { ::close(descriptor_); }

bool EncryptedMediaAnchoredDirectory::isSafeEntryName(const std::string& name) {
    // A slash would lead into another folder, and a NUL would cut the C string short, so that
    // "a\0b" would act on "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool EncryptedMediaAnchoredDirectory::pathStillMatches() const {
    // Opens the path afresh and compares device and inode: a new folder put at the same path has
    // another inode and does not match. A path that can't be opened counts as no match too.
    const int again = ::open(url_.c_str(), folderFlags);
    if (again < 0) return false;
    struct stat status {};
    const bool same = ::fstat(again, &status) == 0 && S_ISDIR(status.st_mode) &&
                      static_cast<std::uint64_t>(status.st_dev) == identity_.device &&
                      static_cast<std::uint64_t>(status.st_ino) == identity_.inode;
    ::close(again);
    return same;
}

std::optional<EncryptedMediaAnchoredFileIdentity> EncryptedMediaAnchoredDirectory::identityOf(
    const std::string& name, bool regularOnly) const {
    requireSafe(name);
    struct stat status {};
    // Without following links, a symbolic link is described as itself and so fails the
    // regular-file test below.
    if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw lastError();
    }
    if (status.st_size < 0) return std::nullopt;
    // A file with a second hard link is also reachable under another name, so it yields no
    // identity here.
    if (regularOnly && (!S_ISREG(status.st_mode) || status.st_nlink != 1)) return std::nullopt;
    // Size and modification time are included so that a rewrite in place, which keeps the inode,
    // can still be noticed.
    return EncryptedMediaAnchoredFileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                              static_cast<std::uint64_t>(status.st_ino),
                                              static_cast<std::uint64_t>(status.st_size),
                                              static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                              static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

std::optional<EncryptedMediaAnchoredFileIdentity>
EncryptedMediaAnchoredDirectory::regularSingleLinkIdentity(const std::string& name) const {
    return identityOf(name, true);
}

// Folders and symbolic links count as well, so an empty result means that the name is free.
std::optional<EncryptedMediaAnchoredFileIdentity> EncryptedMediaAnchoredDirectory::entryIdentity(
    const std::string& name) const {
    return identityOf(name, false);
}

void EncryptedMediaAnchoredDirectory::renameExclusively(const std::string& from,
                                                        const std::string& to) const {
    requireSafe(from);
    requireSafe(to);
    try {
        platform::files::renameExclusiveAt(descriptor_, from, descriptor_, to);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        if (code == ENOENT || code == EEXIST) {
            throw EncryptedMediaRestorationError(Case::sourceChanged);
        }
        throw;
    }
}

void EncryptedMediaAnchoredDirectory::unlink(const std::string& name) const {
    requireSafe(name);
    // With flags 0 this refuses to remove a folder, and it removes a symbolic link itself, not its
    // target.
    if (::unlinkat(descriptor_, name.c_str(), 0) == 0) return;
    throw EncryptedMediaRestorationError(errno == ENOENT ? Case::sourceChanged
                                                         : Case::sourceRemovalFailed);
}

}  // namespace mirl
