/*
 * Splits a file into lines by searching raw bytes for the encoded delimiter, and decodes each line
 * only after it has been cut out. Chunks collect in a buffer until it contains a delimiter, so
 * neither a line nor a delimiter has to fit in one chunk. nextLine builds on nextLineData, and
 * both move the same buffer, line number and end flag forward. Once the end flag is set, no more
 * lines come.
 */
#include "foundation/stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/logger.h"
#include "platform/text/text_encoding.h"

namespace mirl {

std::unique_ptr<StreamReader> StreamReader::open(const std::filesystem::path& path,
                                                 const std::string& delimiter,
                                                 const std::string& encoding, size_t chunkSize) {
    // An empty delimiter would match at position 0 without using up any bytes, and a chunk size of
    // 0 would make every read look like the end of the file.
    if (delimiter.empty() || chunkSize == 0) return nullptr;
    // Encoded once here, since the search compares it with bytes that are not decoded yet.
    auto delimData = platform::text::encodeFromUtf8(delimiter, encoding);
    if (!delimData || delimData->empty()) return nullptr;
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it. The reader owns the
    // descriptor from here on.
    return std::unique_ptr<StreamReader>(
        new StreamReader(path, fd, *delimData, encoding, chunkSize));
}

StreamReader::StreamReader(std::filesystem::path path, int fileDescriptor, std::string delimData,
                           std::string encoding, size_t chunkSize)
    : path_(std::move(path)),
      encoding_(std::move(encoding)),
      chunkSize_(chunkSize),
      fileDescriptor_(fileDescriptor),
      delimData_(std::move(delimData)) {
    buffer_.reserve(chunkSize_);
}

StreamReader::~StreamReader() { close(); }

void StreamReader::close() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
    // Marks the descriptor as gone, so a second close, or the destructor after an explicit one,
    // does nothing.
    fileDescriptor_ = -1;
}

std::optional<std::string> StreamReader::nextLine() {
    while (std::optional<std::string> line = nextLineData()) {
        // A line that fails to decode falls through to the warning, and the loop takes the next
        // one.
        if (auto text = platform::text::decodeToUtf8(*line, encoding_)) return text;
        Logger::log("Skipping line " + std::to_string(lineNumber_) + " of " +
                        Logger::privacySafeURL(path_) + ": it is not valid " + encoding_,
                    Logger::Level::warning);
    }
    return std::nullopt;
}

std::optional<std::string> StreamReader::nextLineData() {
    std::string chunk(chunkSize_, '\0');
    while (!atEof_) {
        // Searched before reading more, because one chunk may hold several lines.
        size_t position = buffer_.find(delimData_);
        if (position != std::string::npos) {
            std::string line = buffer_.substr(0, position);
            buffer_.erase(0, position + delimData_.size());
            ++lineNumber_;
            return line;
        }
        // After close(), lines still in the buffer are given out first, then this counts as the
        // end of the file.
        ssize_t count = fileDescriptor_ < 0 ? 0 : ::read(fileDescriptor_, chunk.data(), chunkSize_);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // What was read so far is no whole file: nothing more is given.
            readError_ = std::error_code(errno, std::generic_category());
            Logger::log(
                "Cannot read " + Logger::privacySafeURL(path_) + ": " + readError_->message(),
                Logger::Level::error);
            atEof_ = true;
            buffer_.clear();
            return std::nullopt;
        }
        if (count > 0) {
            buffer_.append(chunk.data(), static_cast<size_t>(count));
            continue;
        }
        atEof_ = true;
        // Text after the last delimiter is a line of its own, but a file that ends with the
        // delimiter gives no extra empty one: "a\nb\n" gives "a" and "b".
        if (!buffer_.empty()) {
            std::string line = std::move(buffer_);
            // A moved-from string has an unspecified value, so it is emptied explicitly.
            buffer_.clear();
            ++lineNumber_;
            return line;
        }
    }
    return std::nullopt;
}

}  // namespace mirl
