#include "foundation/stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/text_encoding.h"

namespace mirl {

std::unique_ptr<StreamReader> StreamReader::open(const std::filesystem::path& path,
                                                 const std::string& delimiter,
                                                 const std::string& encoding, size_t chunkSize) {
    if (delimiter.empty() || chunkSize == 0) return nullptr;
    auto delimData = platform::text::encodeFromUtf8(delimiter, encoding);
    if (!delimData || delimData->empty()) return nullptr;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<StreamReader>(new StreamReader(fd, *delimData, encoding, chunkSize));
}

StreamReader::StreamReader(int fileDescriptor, std::string delimData, std::string encoding,
                           size_t chunkSize)
    : encoding_(std::move(encoding)),
      chunkSize_(chunkSize),
      fileDescriptor_(fileDescriptor),
      delimData_(std::move(delimData)) {
    buffer_.reserve(chunkSize_);
}

std::optional<std::string> StreamReader::decoded(const std::string& bytes) {
    auto text = platform::text::decodeToUtf8(bytes, encoding_);
    if (!text) failed_ = true;
    return text;
}

StreamReader::~StreamReader() { close(); }

void StreamReader::close() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
    fileDescriptor_ = -1;
}

std::optional<std::string> StreamReader::nextLine() {
    if (failed_) return std::nullopt;
    std::optional<std::string> line = nextLineData();
    if (!line) return std::nullopt;
    return decoded(*line);
}

std::optional<std::string> StreamReader::nextLineData() {
    std::string chunk(chunkSize_, '\0');
    while (!atEof_) {
        size_t position = buffer_.find(delimData_);
        if (position != std::string::npos) {
            std::string line = buffer_.substr(0, position);
            buffer_.erase(0, position + delimData_.size());
            return line;
        }
        ssize_t count = fileDescriptor_ < 0 ? 0 : ::read(fileDescriptor_, chunk.data(), chunkSize_);
        if (count < 0 && errno == EINTR) continue;
        if (count > 0) {
            buffer_.append(chunk.data(), static_cast<size_t>(count));
            continue;
        }
        atEof_ = true;
        if (!buffer_.empty()) {
            std::string line = std::move(buffer_);
            buffer_.clear();
            return line;
        }
    }
    return std::nullopt;
}

}  // namespace mirl
