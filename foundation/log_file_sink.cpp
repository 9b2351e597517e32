#include "foundation/log_file_sink.h"

#include <unistd.h>

#include <cerrno>

namespace mirl {

namespace {
Logger::FileError posixError(int code) { return Logger::FileError{"POSIX", code}; }
}  // namespace

Logger::FileSink::FileSink(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}

Logger::FileSink::~FileSink() { close(); }

std::optional<Logger::FileError> Logger::FileSink::write(std::string_view bytes) {
    return lock_.withLock([&]() -> std::optional<FileError> {
        if (fileDescriptor_ < 0) return std::nullopt;
        while (!bytes.empty()) {
            ssize_t written = ::write(fileDescriptor_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return posixError(errno);
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        return std::nullopt;
    });
}

std::optional<Logger::FileError> Logger::FileSink::close() {
    return lock_.withLock([&]() -> std::optional<FileError> {
        if (fileDescriptor_ < 0) return std::nullopt;
        int result = ::close(fileDescriptor_);
        int code = errno;
        fileDescriptor_ = -1;
        if (result != 0) return posixError(code);
        return std::nullopt;
    });
}

}  // namespace mirl
