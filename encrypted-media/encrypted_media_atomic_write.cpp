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
#include "platform/files/file_operations.h"

namespace mirl::EncryptedMediaFormat {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;

void removeQuietly(const std::filesystem::path& url) { ::unlink(url.c_str()); }

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

int renameExclusiveStatus(const std::filesystem::path& from, const std::filesystem::path& to) {
    try {
        platform::files::renameExclusive(from, to);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

int renameExclusiveAtStatus(int folder, const std::string& fromName, const std::string& toName) {
    try {
        platform::files::renameExclusiveAt(folder, fromName, folder, toName);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

std::string uuidText(bool upperCase) {
    Bytes bytes = secureRandomData(16);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::filesystem::path temporaryOutputURL(const std::filesystem::path& outputURL) {
    const std::string name = "." + outputURL.filename().string() + "." + uuidText(true) + ".tmp";
    return outputURL.parent_path() / name;
}

void reserveSpace(int fileDescriptor, std::uint64_t length) {
    if (length == 0) return;
    struct statfs fileSystem {};
    if (::fstatfs(fileDescriptor, &fileSystem) == 0 && fileSystem.f_type == TMPFS_MAGIC) {
        // Reserving on tmpfs allocates every page up front on this one thread:
        // the very work the chunk writers share between them. Checking the
        // free space still makes a full file system fail at once.
        const auto available = static_cast<std::uint64_t>(fileSystem.f_bavail) * fileSystem.f_bsize;
        if (fileSystem.f_blocks != 0 && available < length) throwPosixError(ENOSPC, "fallocate");
    } else if (::fallocate(fileDescriptor, 0, 0, static_cast<off_t>(length)) == 0) {
        return;
    } else if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        // Not posix_fallocate: where the file system cannot reserve, it would
        // write the whole length in zeros first.
        throwPosixError(errno, "fallocate");
    }
    if (::ftruncate(fileDescriptor, static_cast<off_t>(length)) != 0)
        throwPosixError(errno, "ftruncate");
}

int createPrivateFile(const std::filesystem::path& url, const std::filesystem::path& reportedAs) {
    const int fd = ::open(url.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throwPosixError(errno, reportedAs.string());
    return fd;
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url) {
    struct stat status {};
    if (::stat(url.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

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

void commitTemporaryFile(const std::filesystem::path& temporaryURL,
                         const std::filesystem::path& outputURL, bool replaceExisting) {
    int failure = 0;
    if (replaceExisting) {
        if (::rename(temporaryURL.c_str(), outputURL.c_str()) != 0) failure = errno;
    } else {
        failure = renameExclusiveStatus(temporaryURL, outputURL);
    }
    if (failure == 0) return;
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

    const std::filesystem::path temporaryURL = temporaryOutputURL(outputURL);
    int fd = createPrivateFile(temporaryURL, outputURL);
    try {
        try {
            body(fd);
        } catch (...) {
            closeQuietly(fd);
            throw;
        }
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0) throwPosixError(errno, temporaryURL.string());
        checkCancellation(cancellation);

        const OutputTargetState after = outputTargetState(outputURL);
        const bool outputIsMissing = std::holds_alternative<std::monostate>(after);
        bool replace = false;
        if (outputWasMissing && !outputIsMissing) {
            throw Error(overwrite ? Case::outputChangedDuringWrite : Case::outputAlreadyExists);
        } else if (!outputWasMissing && !outputIsMissing) {
            if (!(before == after)) throw Error(Case::outputChangedDuringWrite);
            replace = true;
        }
        const auto commit = [&] { commitTemporaryFile(temporaryURL, outputURL, replace); };
        if (cancellation) {
            cancellation->performCommit(commit);
        } else {
            commit();
        }
    } catch (...) {
        closeQuietly(fd);
        removeQuietly(temporaryURL);
        throw;
    }
}

}  // namespace mirl::EncryptedMediaFormat
