/*
 * Makes folders, moves names without replacing and writes whole files, reporting failures as
 * std::system_error with the errno of the failed step. renameExclusive hands on to
 * renameExclusiveAt, which tries the kernel's flag first and turns to linkThenUnlink only when
 * that flag is refused. The function it calls sits in an atomic shared by the whole process, so a
 * swap affects every thread. writeFileAtomically fills a PendingFile and leaves the final rename
 * to its commit.
 */
#include "platform/files/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files/pending_file.h"

namespace mirl::platform::files {

namespace {

std::atomic<detail::Renameat2Function> renameat2Function{&::renameat2};

[[noreturn]] void throwErrno(int error, const char* operation) {
    throw std::system_error(error, std::generic_category(), operation);
}

// Follows symbolic links, so a link to a folder counts as one. A failed stat, for lack of
// permission too, reads as false.
bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool flagRefused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// The new name is made before the old one goes, so the file is never without a name, though it
// briefly has both.
void linkThenUnlink(int fromFolder, const char* fromName, int toFolder, const char* toName) {
    if (linkat(fromFolder, fromName, toFolder, toName, 0) != 0) {
        throwErrno(errno, "link");
    }
    if (unlinkat(fromFolder, fromName, 0) != 0) {
        // The unlink that undoes the link may change errno, so the first error is kept.
        int error = errno;
        // Leave things as they were: the file keeps only its old name.
        unlinkat(toFolder, toName, 0);
        throwErrno(error, "unlink");
    }
}

void writeAll(int descriptor, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            // Interrupted before any byte was taken: the same bytes are tried again.
            if (errno == EINTR) continue;
            throwErrno(errno, "write");
        }
        // write may take only a part: 1024 of 4096 bytes leaves 3072 for the next round.
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

bool createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) {
        throwErrno(ENOENT, "mkdir");
    }
    if (isDirectory(folder)) {
        return false;
    }
    std::filesystem::path parent = folder.parent_path();
    // "a" has an empty parent, which would fail with ENOENT, and "/" is its own parent, which
    // would recurse without end.
    if (!parent.empty() && parent != folder && !isDirectory(parent)) {
        try {
            createFolders(parent, mode);
        } catch (const std::system_error& error) {
            // A parent that exists as a file makes the path itself invalid.
            if (error.code().value() == EEXIST) throwErrno(ENOTDIR, "mkdir");
            throw;
        }
    }
    if (mkdir(folder.c_str(), mode) == 0) {
        return true;
    }
    // isDirectory calls stat, which may overwrite errno.
    int error = errno;
    // Someone else may have made it meanwhile; that is success.
    if (error == EEXIST && isDirectory(folder)) {
        return false;
    }
    throwErrno(error, "mkdir");
}

void renameExclusiveAt(int fromFolder, const std::filesystem::path& fromName, int toFolder,
                       const std::filesystem::path& toName) {
    detail::Renameat2Function function = renameat2Function.load();
    if (function(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    int error = errno;
    if (!flagRefused(error)) {
        throwErrno(error, "rename");
    }
    linkThenUnlink(fromFolder, fromName.c_str(), toFolder, toName.c_str());
}

void renameExclusive(const std::filesystem::path& from, const std::filesystem::path& to) {
    renameExclusiveAt(AT_FDCWD, from, AT_FDCWD, to);
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view contents) {
    // If writeAll throws, the destructor discards the uncommitted file.
    PendingFile file(target);
    writeAll(file.descriptor(), contents);
    file.commit(CommitMode::replacing);
}

namespace detail {
void setRenameat2ForTesting(Renameat2Function function) {
    renameat2Function.store(function != nullptr ? function : &::renameat2);
}
}  // namespace detail

}  // namespace mirl::platform::files
