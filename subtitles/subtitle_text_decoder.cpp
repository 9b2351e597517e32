#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "subtitles/directory_listing.h"
#include "subtitles/subtitle_support.h"

namespace mirl::SubtitleSupport {

namespace {

using Kind = SubtitleFileError::Kind;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string readWholeFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) throw SubtitleFileError(Kind::unreadable, "it is a folder");
    if (!S_ISREG(status.st_mode)) {
        throw SubtitleFileError(Kind::unreadable, "it is not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxSubtitleFileBytes) throw SubtitleFileError(Kind::tooLarge, {}, size);
    if (size == 0) throw SubtitleFileError(Kind::empty);
    std::string bytes(size, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
        if (n == 0) break;  // the file shrank while it was read
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (bytes.empty()) throw SubtitleFileError(Kind::empty);
    return bytes;
}

}  // namespace

DecodedText readSubtitleFile(const std::string& path) {
    const std::optional<std::string> local = DirectoryListing::localPath(path);
    if (!local) throw SubtitleFileError(Kind::unreadable, "only local subtitle files can be read");
    return decodeSubtitleBytes(readWholeFile(*local));
}

DecodedText decodeSubtitleBytes(std::string_view bytes) {
    if (bytes.empty()) throw SubtitleFileError(Kind::empty);
    return {std::string(bytes), "UTF-8"};
}

}  // namespace mirl::SubtitleSupport
