#include "platform/files/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/files/file_operations.h"
#include "platform/files/random_uuid.h"

namespace mirl::platform::files {

namespace {

std::atomic<bool> unnamedFilesRefused{false};

// Names are tried again this often when a generated one is taken.
constexpr int nameAttempts = 8;

[[noreturn]] void throwErrno(int error, const char* operation) {
    throw std::system_error(error, std::generic_category(), operation);
}

// Linking an unnamed file in goes through its /proc entry: linkat with
// AT_EMPTY_PATH would need a capability that users do not have.
bool procDescriptorsAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// What openat answers where O_TMPFILE is unknown to the kernel (EISDIR, as
// the flag includes O_DIRECTORY) or to the file system.
bool unnamedFilesRefusedBy(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string hiddenNameFor(const std::string& targetName) {
    return "." + targetName + "." + randomUuidText() + ".tmp";
}

int openFolderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not listed still takes new files.
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throwErrno(errno, "open folder");
    return descriptor;
}

std::string procPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

}  // namespace

PendingFile::PendingFile(const std::filesystem::path& target, mode_t mode)
    : targetName_(target.filename().string()), generatedName_(true) {
    if (targetName_.empty()) throwErrno(EISDIR, "open");
    hiddenName_ = hiddenNameFor(targetName_);
    ownedFolder_ = openFolderOf(target);
    folder_ = ownedFolder_;
    try {
        open(mode);
    } catch (...) {
        ::close(ownedFolder_);
        throw;
    }
}

PendingFile::PendingFile(int folder, std::string targetName, std::string hiddenName, mode_t mode)
    : folder_(folder), targetName_(std::move(targetName)), hiddenName_(std::move(hiddenName)) {
    open(mode);
}

PendingFile::~PendingFile() {
    if (!settled_) discard();
    ::close(descriptor_);
    if (ownedFolder_ >= 0) ::close(ownedFolder_);
}

void PendingFile::open(mode_t mode) {
    if (!unnamedFilesRefused.load() && procDescriptorsAvailable()) {
        descriptor_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (descriptor_ >= 0) {
            unnamed_ = true;
            return;
        }
        if (!unnamedFilesRefusedBy(errno)) throwErrno(errno, "open");
    }
    for (int attempt = 1;; ++attempt) {
        descriptor_ = ::openat(folder_, hiddenName_.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor_ >= 0) return;
        if (errno != EEXIST || !generatedName_ || attempt == nameAttempts)
            throwErrno(errno, "open");
        hiddenName_ = hiddenNameFor(targetName_);
    }
}

void PendingFile::linkUnder(const std::string& name) const {
    if (::linkat(AT_FDCWD, procPath(descriptor_).c_str(), folder_, name.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        throwErrno(errno, "link");
}

void PendingFile::giveHiddenName() {
    for (int attempt = 1;; ++attempt) {
        try {
            linkUnder(hiddenName_);
            unnamed_ = false;
            return;
        } catch (const std::system_error& error) {
            if (error.code().value() != EEXIST || !generatedName_ || attempt == nameAttempts) throw;
        }
        hiddenName_ = hiddenNameFor(targetName_);
    }
}

void PendingFile::commit(CommitMode mode) {
    if (settled_) throwErrno(EINVAL, "commit");
    if (::fsync(descriptor_) != 0) throwErrno(errno, "fsync");
    if (unnamed_) {
        commitUnnamed(mode);
    } else {
        commitNamed(mode);
    }
    settled_ = true;
    ::fsync(folder_);
}

void PendingFile::commitUnnamed(CommitMode mode) {
    if (mode == CommitMode::exclusive) {
        // linkat never replaces: it fails with EEXIST while the name is taken.
        linkUnder(targetName_);
        return;
    }
    // rename is the only call that replaces in one step, and it needs a
    // name to move from: the file has its hidden one only for this instant.
    giveHiddenName();
    if (::renameat(folder_, hiddenName_.c_str(), folder_, targetName_.c_str()) != 0) {
        const int error = errno;
        unnamed_ = ::unlinkat(folder_, hiddenName_.c_str(), 0) == 0;
        throwErrno(error, "rename");
    }
}

void PendingFile::commitNamed(CommitMode mode) {
    if (mode == CommitMode::exclusive) {
        renameExclusiveAt(folder_, hiddenName_, folder_, targetName_);
    } else if (::renameat(folder_, hiddenName_.c_str(), folder_, targetName_.c_str()) != 0) {
        throwErrno(errno, "rename");
    }
}

void PendingFile::keep() {
    if (settled_) throwErrno(EINVAL, "keep");
    if (unnamed_) giveHiddenName();
    settled_ = true;
}

bool PendingFile::discard() noexcept {
    if (settled_) return false;
    settled_ = true;
    if (unnamed_) return true;
    struct stat mine {};
    struct stat entry {};
    if (::fstat(descriptor_, &mine) != 0) return false;
    if (::fstatat(folder_, hiddenName_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Someone else's file under that name now: it stays.
    if (entry.st_dev != mine.st_dev || entry.st_ino != mine.st_ino) return false;
    return ::unlinkat(folder_, hiddenName_.c_str(), 0) == 0 || errno == ENOENT;
}

namespace detail {
void setUnnamedFilesRefusedForTesting(bool refused) { unnamedFilesRefused.store(refused); }
}  // namespace detail

}  // namespace mirl::platform::files
