/*
 * Writes an output file so that its name shows either the previous state or the complete new
 * content. writeAtomically() notes what is at the target, lets the caller fill a pending file,
 * looks at the target again and commits by exclusive creation or by replacement, depending on both
 * looks. The commit runs inside the cancellation object when there is one, so a cancel request
 * comes wholly before or after it. The other functions serve such writes: they reserve space, keep
 * input and output apart and turn system failures into errors of this module.
 */
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "platform/files/pending_file.h"

namespace mirl::EncryptedMediaFormat {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;

}  // namespace

// Gives the file its full length before it is written and, where possible, reserves the blocks. A
// zero length returns early, as fallocate rejects it.
void reserveSpace(int fileDescriptor, std::uint64_t length) {
    if (length == 0) return;
    struct statfs fileSystem {};
    if (::fstatfs(fileDescriptor, &fileSystem) == 0 && fileSystem.f_type == TMPFS_MAGIC) {
        // Reserving on tmpfs allocates every page up front on this one thread:
        // the very work the chunk writers share between them. Checking the
        // free space still makes a full file system fail at once.
        const auto available = static_cast<std::uint64_t>(fileSystem.f_bavail) * fileSystem.f_bsize;
        // A tmpfs mounted without a size limit reports zero blocks, which must not be read as
        // full. Otherwise, with 1000 free blocks of 4096 bytes, 4,096,000 bytes are available and
        // a length of 5,000,000 fails with ENOSPC.
        if (fileSystem.f_blocks != 0 && available < length) throwPosixError(ENOSPC, "fallocate");
    } else if (::fallocate(fileDescriptor, 0, 0, static_cast<off_t>(length)) == 0) {
        return;
    } else if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        // Not posix_fallocate: where the file system cannot reserve, it would
        // write the whole length in zeros first.
        throwPosixError(errno, "fallocate");
    }
    // Reached on tmpfs and where reserving is unsupported. This sets the length without claiming
    // blocks, so a later write can still run out of space; after a successful fallocate it is not
    // needed, since that has extended the file already.
    if (::ftruncate(fileDescriptor, static_cast<off_t>(length)) != 0)
        throwPosixError(errno, "ftruncate");
}

std::unique_ptr<platform::files::PendingFile> createPendingOutput(
    const std::filesystem::path& outputURL) {
    std::unique_ptr<platform::files::PendingFile> file;
    namingFile(outputURL,
               [&] { file = std::make_unique<platform::files::PendingFile>(outputURL, 0600); });
    return file;
}

// Follows symbolic links, unlike outputTargetState(), so a link and its target count as one file.
// Any failure gives no identity.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url) {
    struct stat status {};
    if (::stat(url.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// Compares resolved paths first, which also works when the files do not exist yet: "/m/a/../clip"
// and "/m/clip" are equal. Device and inode then catch one file under two names, such as hard
// links. If resolving fails, the path is empty and the identity is taken from the path as given.
void validateDistinct(const std::filesystem::path& inputURL,
                      const std::filesystem::path& outputURL) {
    std::error_code ignored;
    const auto input =
        std::filesystem::weakly_canonical(std::filesystem::absolute(inputURL), ignored);
    const auto output =
        std::filesystem::weakly_canonical(std::filesystem::absolute(outputURL), ignored);
    if (!input.empty() && input == output) throw Error(Case::inputAndOutputAreSame);
    const auto a = fileIdentity(input.empty() ? inputURL : input);
    const auto b = fileIdentity(output.empty() ? outputURL : output);
    if (a && b && *a == *b) throw Error(Case::inputAndOutputAreSame);
}

// lstat looks at the entry itself, so a symbolic link is refused as a target even when it leads to
// a regular file. ENOENT alone counts as missing; other failures throw.
OutputTargetState outputTargetState(const std::filesystem::path& url) {
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::monostate{};
        throwPosixError(errno, url.string());
    }
    if (!S_ISREG(status.st_mode)) throw Error(Case::invalidOutputTarget);
    return RegularFile{
        {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
}

void commitPendingOutput(platform::files::PendingFile& file, const std::filesystem::path& outputURL,
                         bool replaceExisting) {
    int failure = 0;
    try {
        file.commit(replaceExisting ? platform::files::CommitMode::replacing
                                    : platform::files::CommitMode::exclusive);
        return;
    } catch (const std::system_error& error) {
        failure = error.code().value();
    }
    // An exclusive commit follows a look that found the name free, so EEXIST means that something
    // appeared there since.
    if (!replaceExisting && failure == EEXIST) throw Error(Case::outputChangedDuringWrite);
    if (failure == EISDIR || failure == ENOTDIR || failure == ENOTEMPTY)
        throw Error(Case::invalidOutputTarget);
    throwPosixError(failure, outputURL.string());
}

void writeAtomically(const std::filesystem::path& outputURL, bool overwrite,
                     EncryptedMediaCancellation* cancellation,
                     const std::function<void(int fileDescriptor)>& body) {
    checkCancellation(cancellation);
    const OutputTargetState before = outputTargetState(outputURL);
    const bool outputWasMissing = std::holds_alternative<std::monostate>(before);
    if (!overwrite && !outputWasMissing) throw Error(Case::outputAlreadyExists);

    // Unnamed until the commit: a crash or kill leaves nothing behind.
    const auto file = createPendingOutput(outputURL);
    body(file->descriptor());
    checkCancellation(cancellation);

    const OutputTargetState after = outputTargetState(outputURL);
    const bool outputIsMissing = std::holds_alternative<std::monostate>(after);
    // Stays false when the target was missing throughout, and also when it existed and has
    // vanished: the exclusive commit then fails if the name is taken again, instead of replacing
    // an unknown file.
    bool replace = false;
    if (outputWasMissing && !outputIsMissing) {
        throw Error(overwrite ? Case::outputChangedDuringWrite : Case::outputAlreadyExists);
    } else if (!outputWasMissing && !outputIsMissing) {
        // Compares device and inode, so another file put in place during the write is noticed,
        // while an edit of the same file is not.
        if (!(before == after)) throw Error(Case::outputChangedDuringWrite);
        replace = true;
    }
    const auto commit = [&] { commitPendingOutput(*file, outputURL, replace); };
    if (cancellation) {
        cancellation->performCommit(commit);
    } else {
        commit();
    }
}

}  // namespace mirl::EncryptedMediaFormat
