/*
 * Stages a decrypted file in its output folder, then publishes it under the output name or takes
 * it back. Creation lets a callback write the plaintext, flushes it and records a fingerprint of
 * device, inode, size and modification time. Commit and removal compare that fingerprint with what
 * is on disk before they act, and names are looked up relative to a folder descriptor held for the
 * object's lifetime. A state field moves from staged to committed, retained or discarded, and one
 * lock guards each change to it.
 */
#include "encrypted-media/encrypted_media_staged_decryption.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "encrypted-media/encrypted_media_error.h"
#include "foundation/string_extensions.h"
#include "platform/files/pending_file.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace format = EncryptedMediaFormat;
using StableFileIdentity = EncryptedMediaStagedDecryption::StableFileIdentity;

format::FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Changing a file's name leaves its modification time alone, so the value taken after staging
// still matches once the file is committed. An edit that keeps the size still shows up through the
// time. The clamp stops a negative size from turning into a huge unsigned number.
StableFileIdentity stableIdentityOf(const struct stat& status) {
    return {identityOf(status), static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// A bare name such as "movie.mp4" has an empty parent path, which open() would reject, so it
// becomes "." and the file is staged in the current directory.
std::filesystem::path folderOf(const std::filesystem::path& outputURL) {
    const std::filesystem::path folder = outputURL.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

int openDirectory(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// Returns nullopt only for a name that does not exist, so callers can use it as an existence test.
// Other failures throw, which keeps an unreadable entry from being taken for a free name.
std::optional<StableFileIdentity> EncryptedMediaStagedDecryption::stableIdentity(
    int directoryDescriptor, const std::string& name) {
    struct stat status {};
    // Symbolic links are not followed: a link under this name, even a dangling one, is not a
    // regular file and ends in invalidOutputTarget below.
    if (::fstatat(directoryDescriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        format::throwPosixError(errno, name);
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0) throw Error(Case::invalidOutputTarget);
    return stableIdentityOf(status);
}

std::optional<StableFileIdentity> EncryptedMediaStagedDecryption::stableIdentity(
    const std::string& name) const {
    return stableIdentity(directoryDescriptor_, name);
}

// The folder descriptor is a plain int until the result takes it over, so the failure branches
// here close it by hand before they throw. A new step that can throw needs the same handling.
std::unique_ptr<EncryptedMediaStagedDecryption> EncryptedMediaStagedDecryption::create(
    const std::filesystem::path& outputURL, EncryptedMediaCancellation* cancellation,
    const std::function<void(int fileDescriptor)>& body) {
    const std::string outputName = outputURL.filename().string();
    // A path that ends in a slash has an empty file name, and "." or ".." would name a folder, so
    // neither can become an output file.
    if (outputName.empty() || outputName == "." || outputName == ".." ||
        outputName.find('/') != std::string::npos)
        throw Error(Case::invalidOutputTarget);

    const std::filesystem::path folder = folderOf(outputURL);
    const int directory = openDirectory(folder);
    if (directory < 0) format::throwPosixError(errno, folder.string());
    struct stat directoryStatus {};
    if (::fstat(directory, &directoryStatus) != 0 || !S_ISDIR(directoryStatus.st_mode)) {
        const int failure = errno != 0 ? errno : ENOTDIR;
        ::close(directory);
        format::throwPosixError(failure, folder.string());
    }
    try {
        // An early refusal that spares a long decryption. It reserves nothing, so commitLocked
        // looks again and also commits exclusively.
        if (stableIdentity(directory, outputName)) throw Error(Case::outputAlreadyExists);
    } catch (...) {
        ::close(directory);
        throw;
    }

    // The hidden name keeps the output's extension in lower case: "movie.MKV" gives
    // ".mirl-restoring-", a random UUID and ".mkv", while "movie" gives ".tmp".
    const std::string extension = lowercased(format::pathExtension(outputURL));
    std::string temporaryName;
    try {
        temporaryName = ".mirl-restoring-" + platform::files::randomUuidText(false) +
                        (extension.empty() ? ".tmp" : "." + extension);
    } catch (...) {
        ::close(directory);
        throw;
    }
    // Unnamed until it is committed or kept for recovery, so a crash in the
    // middle of a large decryption leaves nothing in the folder.
    std::unique_ptr<platform::files::PendingFile> staged;
    try {
        format::namingFile(temporaryName, [&] {
            // Mode 0600 lets only the owner read or write the plaintext while it is staged.
            staged = std::make_unique<platform::files::PendingFile>(directory, outputName,
                                                                    temporaryName, 0600);
        });
    } catch (...) {
        ::close(directory);
        throw;
    }
    struct stat stagedStatus {};
    if (::fstat(staged->descriptor(), &stagedStatus) != 0 || !S_ISREG(stagedStatus.st_mode)) {
        const int failure = errno != 0 ? errno : EINVAL;
        // The pending file was built on the folder's descriptor, so it is released first, while
        // that number still refers to the folder.
        staged.reset();
        ::close(directory);
        format::throwPosixError(failure, temporaryName);
    }
    // Only device and inode are taken here, because the body is about to change size and
    // modification time.
    const format::FileIdentity creationIdentity = identityOf(stagedStatus);
    const std::filesystem::path temporaryURL = folder / temporaryName;

    StableFileIdentity finished;
    try {
        format::checkCancellation(cancellation);
        body(staged->descriptor());
        format::checkCancellation(cancellation);
        // The fingerprint is taken after the body and the flush, so it describes the finished
        // content. Cancellation is looked at before the body, after it and after the flush, since
        // both can take long.
        if (::fsync(staged->descriptor()) != 0)
            format::throwPosixError(errno, temporaryURL.string());
        format::checkCancellation(cancellation);
        struct stat after {};
        if (::fstat(staged->descriptor(), &after) != 0)
            format::throwPosixError(errno, temporaryURL.string());
        if (!S_ISREG(after.st_mode)) format::throwPosixError(EINVAL, temporaryURL.string());
        // The body works on a raw descriptor number, so this confirms that the number still refers
        // to the file created above before its fingerprint is trusted later.
        if (!(identityOf(after) == creationIdentity)) throw Error(Case::outputChangedDuringWrite);
        finished = stableIdentityOf(after);
    } catch (...) {
        // A hidden name taken over by another file, or one that cannot be
        // removed, is left for the user.
        const bool removed = staged->discard();
        staged.reset();
        ::close(directory);
        if (!removed)
            throw EncryptedMediaError::temporaryOutputRecoveryRequired(temporaryURL.string());
        throw;
    }

    std::unique_ptr<EncryptedMediaStagedDecryption> result(new EncryptedMediaStagedDecryption());
    result->outputURL_ = outputURL;
    result->temporaryURL_ = temporaryURL;
    result->originalDirectoryURL_ = folder;
    result->directoryDescriptor_ = directory;
    result->staged_ = std::move(staged);
    // This identity, not the path, is what directoryPathStillMatches later compares against.
    result->directoryIdentity_ = identityOf(directoryStatus);
    result->temporaryIdentity_ = finished;
    result->temporaryName_ = temporaryName;
    result->outputName_ = outputName;
    return result;
}

EncryptedMediaStagedDecryption::~EncryptedMediaStagedDecryption() {
    stateLock_.withLock([&] {
        // A named staged file that was changed meanwhile is no longer ours to
        // remove; an unnamed one vanishes with its descriptor.
        if (state_ == State::staged && !staged_->isUnnamed()) {
            bool unchanged = false;
            // A destructor must not throw, so a failed lookup counts as changed and the file is
            // kept rather than removed.
            try {
                unchanged = stableIdentity(temporaryName_) == temporaryIdentity_;
            } catch (...) {
            }
            if (unchanged) {
                staged_->discard();
            } else {
                staged_->keep();
            }
        }
        staged_.reset();
        closeQuietly(directoryDescriptor_);
    });
}

// The /proc path of an unnamed file works only inside this process and only while this object
// holds the descriptor.
std::filesystem::path EncryptedMediaStagedDecryption::readablePath() const {
    return stateLock_.withLock([&]() -> std::filesystem::path {
        if (state_ == State::committed) return outputURL_;
        if (staged_ && staged_->isUnnamed())
            return "/proc/self/fd/" + std::to_string(staged_->descriptor());
        return temporaryURL_;
    });
}

// An unnamed file has no folder entry to look up, so it is examined through its descriptor. A
// named one is looked up by name, which also notices that another file has taken the name; a
// missing name gives nullopt.
std::optional<StableFileIdentity> EncryptedMediaStagedDecryption::stagedIdentity() const {
    if (!staged_->isUnnamed()) return stableIdentity(temporaryName_);
    struct stat status {};
    if (::fstat(staged_->descriptor(), &status) != 0)
        format::throwPosixError(errno, temporaryURL_.string());
    return stableIdentityOf(status);
}

// Opens the original path afresh and compares it with the folder held since creation. If "out" was
// renamed to "moved", the held descriptor still works but the path no longer leads there, and a
// commit would put the file where the caller does not expect it.
bool EncryptedMediaStagedDecryption::directoryPathStillMatches() const {
    const int fd = openDirectory(originalDirectoryURL_);
    if (fd < 0) return false;
    struct stat status {};
    const bool matches = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) &&
                         identityOf(status) == directoryIdentity_;
    ::close(fd);
    return matches;
}

void EncryptedMediaStagedDecryption::commit(EncryptedMediaCancellation* cancellation) {
    stateLock_.withLock([&] { commitLocked(cancellation); });
}

// With a cancellation token the steps run inside performCommit, otherwise directly; in both cases
// the caller already holds stateLock_. A failure before the file is named leaves the state at
// staged, so discard or preserveForRecovery can still follow.
void EncryptedMediaStagedDecryption::commitLocked(EncryptedMediaCancellation* cancellation) {
    if (state_ != State::staged) throw Error(Case::outputChangedDuringWrite);
    const auto steps = [&] {
        if (!directoryPathStillMatches()) throw Error(Case::outputChangedDuringWrite);
        if (stableIdentity(outputName_)) throw Error(Case::outputChangedDuringWrite);
        // A vanished staged file gives nullopt, which never equals the recorded identity, so it is
        // refused like a changed one.
        if (stagedIdentity() != temporaryIdentity_) throw Error(Case::outputChangedDuringWrite);
        try {
            // Another process can create the output after the lookup above. The exclusive mode
            // closes that gap, and its EEXIST is reported as the same change error.
            staged_->commit(platform::files::CommitMode::exclusive);
        } catch (const std::system_error& error) {
            if (error.code().value() == EEXIST) throw Error(Case::outputChangedDuringWrite);
            format::throwPosixError(error.code().value(), outputURL_.string());
        }
        // Set as soon as the name exists, before the remaining checks. If one of them throws,
        // isCommitted is already true and removeCommittedIfUnchanged can still take the file back.
        state_ = State::committed;
        if (stableIdentity(outputName_) != temporaryIdentity_)
            throw Error(Case::outputChangedDuringWrite);
        // Flushing the folder makes the new name itself durable. EINVAL and ENOTSUP are tolerated
        // because some file systems cannot sync a directory.
        if (::fsync(directoryDescriptor_) != 0 && errno != EINVAL && errno != ENOTSUP)
            format::throwPosixError(errno, originalDirectoryURL_.string());
    };
    if (cancellation) {
        cancellation->performCommit(steps);
    } else {
        steps();
    }
}

bool EncryptedMediaStagedDecryption::isCommitted() const {
    return stateLock_.withLock([&] { return state_ == State::committed; });
}

// An output that is already gone counts as removed. If it was changed or cannot be unlinked, the
// state stays committed, so the error carries the output's path and a later call can try again.
void EncryptedMediaStagedDecryption::removeCommittedLocked() {
    if (state_ != State::committed) return;
    const auto present = stableIdentity(outputName_);
    if (!present) {
        state_ = State::discarded;
        return;
    }
    if (*present != temporaryIdentity_ ||
        (::unlinkat(directoryDescriptor_, outputName_.c_str(), 0) != 0 && errno != ENOENT))
        throw EncryptedMediaError::temporaryOutputRecoveryRequired(
            recoveryURLWithoutLock().string());
    state_ = State::discarded;
}

// An unnamed file is dropped without comparing fingerprints, since no folder entry leads to it. A
// named one must still match; otherwise the error leaves the state at staged.
void EncryptedMediaStagedDecryption::discardLocked() {
    if (state_ != State::staged) return;
    if (staged_->isUnnamed()) {
        staged_->discard();
    } else {
        const auto present = stableIdentity(temporaryName_);
        if ((present && *present != temporaryIdentity_) || !staged_->discard())
            throw EncryptedMediaError::temporaryOutputRecoveryRequired(
                recoveryURLWithoutLock().string());
    }
    state_ = State::discarded;
}

void EncryptedMediaStagedDecryption::removeCommittedIfUnchanged() {
    stateLock_.withLock([&] { removeCommittedLocked(); });
}

void EncryptedMediaStagedDecryption::discard() {
    stateLock_.withLock([&] { discardLocked(); });
}

// The state changes only after keep() succeeds, so a failure leaves the file staged. Calls in
// other states change nothing and just return the path.
std::filesystem::path EncryptedMediaStagedDecryption::preserveForRecovery() {
    return stateLock_.withLock([&] {
        if (state_ == State::staged) {
            format::namingFile(temporaryURL_, [&] { staged_->keep(); });
            state_ = State::retainedForRecovery;
        }
        return recoveryURLWithoutLock();
    });
}

std::filesystem::path EncryptedMediaStagedDecryption::recoveryURL() const {
    return stateLock_.withLock([&] { return recoveryURLWithoutLock(); });
}

// For callers that already hold stateLock_, such as the removal errors above. The result depends
// on the state, so it has to be read before the state changes.
std::filesystem::path EncryptedMediaStagedDecryption::recoveryURLWithoutLock() const {
    return originalDirectoryURL_ / (state_ == State::committed ? outputName_ : temporaryName_);
}

}  // namespace mirl
