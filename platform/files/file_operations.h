#pragma once

// Folder creation, renames that never replace by accident, and atomic
// file writes. POSIX failures throw std::system_error carrying errno in
// its code() (std::generic_category()); the error text never holds the
// path, so it can be logged as it stands.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace mirl::platform::files {

// Creates the folder and every missing parent, each with `mode` (less the
// umask). A folder that already exists is fine; an existing entry of
// another type fails with ENOTDIR or EEXIST. Returns whether the folder
// itself was created by this call.
bool createFolders(const std::filesystem::path& folder, mode_t mode = 0700);

// Moves `from` to `to` in one step only when no entry named `to` exists,
// else fails with EEXIST and leaves both names as they were. Uses
// renameat2(RENAME_NOREPLACE); where the file system refuses that flag
// (EINVAL, ENOSYS, ENOTSUP) it links the file under the new name, which
// fails the same way when the name is taken, and then unlinks the old
// name. The fallback cannot move folders (the link fails with EPERM).
void renameExclusive(const std::filesystem::path& from, const std::filesystem::path& to);

// The same between names inside folders open as descriptors (AT_FDCWD
// stands for the working folder).
void renameExclusiveAt(int fromFolder, const std::filesystem::path& fromName, int toFolder,
                       const std::filesystem::path& toName);

// Writes `contents` to `target` so that the file at `target` is always
// either the old one or the complete new one: an unnamed file (mode 0600)
// in the same folder is written, flushed to disk and then put in place of
// the target (see PendingFile), so no crash leaves a temporary behind. On
// any failure the target is untouched. The new file keeps mode 0600.
void writeFileAtomically(const std::filesystem::path& target, std::string_view contents);

namespace detail {
// The renameat2 that renameExclusiveAt calls; tests swap it to drive the
// fallback. Not for production callers.
using Renameat2Function = int (*)(int, const char*, int, const char*, unsigned int);
void setRenameat2ForTesting(Renameat2Function function);
}  // namespace detail

}  // namespace mirl::platform::files
