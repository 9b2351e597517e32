#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace mirl {

struct EncryptedMediaQuarantinedFile;

// The identity of a plain source file when its protection started, by path:
// device, inode, size and modification time from one lstat. Before the
// source is deleted it must still be exactly that file, alone (one hard
// link), so that a file changed or replaced underneath is never lost.
// Failures are EncryptedMediaProtectionError, or std::system_error (generic
// category) for a rename refused for another reason.
struct EncryptedMediaSourceSnapshot {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modificationTimeSeconds = 0;
    std::int64_t modificationTimeNanoseconds = 0;

    bool operator==(const EncryptedMediaSourceSnapshot&) const = default;

    // invalidSource unless a regular file (a symbolic link is not followed);
    // sourceHasMultipleLinks unless it has exactly one link.
    static EncryptedMediaSourceSnapshot capture(const std::filesystem::path& url);

    // sourceChanged unless the path still names this very file, unchanged.
    void validateUnchanged(const std::filesystem::path& url) const;

    // Moves the unchanged source aside under a hidden name in its folder,
    // then runs `afterRename` and checks the moved file again. A failure
    // after the move puts it back (sourceChanged), or, when that is
    // impossible, names where it lies (sourceRecoveryRequired).
    // `name` is the hidden name, for a caller that writes it down first.
    EncryptedMediaQuarantinedFile quarantineIfUnchanged(
        const std::filesystem::path& url, const std::function<void()>& afterRename = {},
        const std::string& name = quarantineName()) const;

    // Quarantines the source and deletes it; a failed deletion puts it back.
    void removeIfUnchanged(const std::filesystem::path& url) const;

    // ".mirl-quarantine-" + a lower-case random UUID + ".tmp".
    static std::string quarantineName();
    // rename without ever replacing an entry: ENOENT and EEXIST are
    // sourceChanged.
    static void renameExclusively(const std::filesystem::path& from,
                                  const std::filesystem::path& to);
};

}  // namespace mirl
