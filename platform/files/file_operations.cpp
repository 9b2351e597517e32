#include "platform/files/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace mirl::platform::files {

namespace {

std::atomic<detail::Renameat2Function> renameat2Function{&::renameat2};

[[noreturn]] void throwErrno(int error, const char* operation) {
    throw std::system_error(error, std::generic_category(), operation);
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool flagRefused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

void linkThenUnlink(int fromFolder, const char* fromName, int toFolder, const char* toName) {
    if (linkat(fromFolder, fromName, toFolder, toName, 0) != 0) {
        throwErrno(errno, "link");
    }
    if (unlinkat(fromFolder, fromName, 0) != 0) {
        int error = errno;
        // Leave things as they were: the file keeps only its old name.
        unlinkat(toFolder, toName, 0);
        throwErrno(error, "unlink");
    }
}

// Removes the temporary file unless it was committed.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::filesystem::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        folder_ = folder;
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            throwErrno(errno, "create temporary file");
        }
        path_ = pattern;
    }
    ~TemporaryFile() {
        if (descriptor_ >= 0) close(descriptor_);
        if (!committed_) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view contents) {
        while (!contents.empty()) {
            ssize_t written = ::write(descriptor_, contents.data(), contents.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "write");
            }
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
        if (fsync(descriptor_) != 0) {
            throwErrno(errno, "fsync");
        }
        int descriptor = descriptor_;
        descriptor_ = -1;
        if (close(descriptor) != 0) {
            throwErrno(errno, "close");
        }
    }

    void commit(const std::filesystem::path& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) {
            throwErrno(errno, "rename");
        }
        committed_ = true;
        // Make the new name itself durable; a failure here loses nothing
        // that a crash could not lose anyway, so it is not reported.
        int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace

bool createFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) {
        throwErrno(ENOENT, "mkdir");
    }
    if (isDirectory(folder)) {
        return false;
    }
    std::filesystem::path parent = folder.parent_path();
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

void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        throwErrno(errno, "rename");
    }
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view contents) {
    TemporaryFile temporary(target);
    temporary.write(contents);
    temporary.commit(target);
}

namespace detail {
void setRenameat2ForTesting(Renameat2Function function) {
    renameat2Function.store(function != nullptr ? function : &::renameat2);
}
}  // namespace detail

}  // namespace mirl::platform::files
