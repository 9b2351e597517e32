/*
 * Identifies a file by its lstat data and moves or deletes it only while that identity holds.
 * quarantineIfUnchanged checks, renames and checks again, and removeIfUnchanged builds on it. The
 * second check is needed because another file can take the path between the first check and the
 * rename; under the new name, the file examined is the one that was really moved.
 */
#include "encrypted-media/encrypted_media_source_snapshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_quarantined_file.h"
#include "platform/files/file_operations.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace {

using Error = EncryptedMediaProtectionError;
using Case = EncryptedMediaProtectionError::Case;

// lstat describes a symbolic link itself, so a link fails S_ISREG. The size test keeps a negative
// value from becoming a huge unsigned one in snapshotOf.
bool describe(const std::filesystem::path& url, struct stat& status) {
    return !url.empty() && ::lstat(url.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size >= 0;
}

EncryptedMediaSourceSnapshot snapshotOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace

EncryptedMediaSourceSnapshot EncryptedMediaSourceSnapshot::capture(
    const std::filesystem::path& url) {
    struct stat status {};
    if (!url.is_absolute() || !describe(url, status)) throw Error(Case::invalidSource);
    // With a second hard link, the content would stay reachable under the other name after this
    // one is deleted.
    if (status.st_nlink != 1) throw Error(Case::sourceHasMultipleLinks);
    return snapshotOf(status);
}

void EncryptedMediaSourceSnapshot::validateUnchanged(const std::filesystem::path& url) const {
    struct stat status {};
    // describe must come first because it fills `status`. The link count is not part of the
    // snapshot and needs its own test.
    if (!describe(url, status) || status.st_nlink != 1 || snapshotOf(status) != *this) {
        throw Error(Case::sourceChanged);
    }
}

std::string EncryptedMediaSourceSnapshot::quarantineName() {
    return ".mirl-quarantine-" + platform::files::randomUuidText(false) + ".tmp";
}

void EncryptedMediaSourceSnapshot::renameExclusively(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    try {
        platform::files::renameExclusive(from, to);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        if (code == ENOENT || code == EEXIST) throw Error(Case::sourceChanged);
        throw;
    }
}

EncryptedMediaQuarantinedFile EncryptedMediaSourceSnapshot::quarantineIfUnchanged(
    const std::filesystem::path& url, const std::function<void()>& afterRename,
    const std::string& name) const {
    validateUnchanged(url);
    // Staying in the same folder keeps the rename within one file system; across two it would
    // fail.
    const std::filesystem::path quarantine = url.parent_path() / name;
    renameExclusively(url, quarantine);
    try {
        if (afterRename) afterRename();
        validateUnchanged(quarantine);
    } catch (...) {
        try {
            // The way back is exclusive too, so a new file that has taken the name is not
            // overwritten.
            renameExclusively(quarantine, url);
        } catch (...) {
            throw Error::sourceRecoveryRequired(quarantine.string());
        }
        throw Error(Case::sourceChanged);
    }
    return {url, quarantine, *this};
}

void EncryptedMediaSourceSnapshot::removeIfUnchanged(const std::filesystem::path& url) const {
    const EncryptedMediaQuarantinedFile quarantined = quarantineIfUnchanged(url);
    try {
        quarantined.remove();
    } catch (...) {
        try {
            quarantined.restore();
        } catch (...) {
            throw Error::sourceRecoveryRequired(quarantined.quarantineURL.string());
        }
        // The inner try has ended, so this rethrows the error of the failed deletion.
        throw;
    }
}

}  // namespace mirl
