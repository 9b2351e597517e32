#include "encrypted-media/encrypted_media_stream_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "encrypted-media/encrypted_media_error.h"
#include "platform/files/file_operations.h"

namespace mirl {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace format = EncryptedMediaFormat;

}  // namespace

EncryptedMediaStreamWriter::EncryptedMediaStreamWriter(
    std::filesystem::path outputURL, bool overwrite, const std::array<std::uint8_t, 128>& header,
    const format::Digest& headerDigest, format::Key chunkKey,
    std::span<const std::uint8_t> noncePrefix, std::uint32_t chunkSize, std::uint64_t totalLength)
    : outputURL_(std::move(outputURL)),
      temporaryURL_(format::temporaryOutputURL(outputURL_)),
      headerDigest_(headerDigest),
      chunkKey_(std::move(chunkKey)),
      chunkSize_(chunkSize),
      totalLength_(totalLength),
      overwrite_(overwrite) {
    std::copy_n(noncePrefix.begin(), noncePrefix_.size(), noncePrefix_.begin());
    std::error_code error;
    if (!overwrite_ && std::filesystem::exists(outputURL_, error))
        throw Error(Case::outputAlreadyExists);
    handle_ = format::createPrivateFile(temporaryURL_, outputURL_);
    try {
        format::writeAll(handle_, header);
    } catch (...) {
        discardTemporaryFile();
        throw;
    }
    buffer_.reserve(chunkSize_);
}

EncryptedMediaStreamWriter::~EncryptedMediaStreamWriter() {
    if (!finished_) discardTemporaryFile();
}

void EncryptedMediaStreamWriter::append(std::span<const std::uint8_t> bytes) {
    if (finished_ || handle_ < 0) throw Error(Case::invalidHeader);
    if (bytes.size() > totalLength_ - acceptedBytes_) throw Error(Case::invalidHeader);
    acceptedBytes_ += bytes.size();
    // Full chunks are sealed straight from the caller's bytes; only the tail
    // that does not fill a chunk waits in the buffer.
    while (!bytes.empty()) {
        if (buffer_.empty() && bytes.size() >= chunkSize_) {
            seal(bytes.first(chunkSize_));
            bytes = bytes.subspan(chunkSize_);
            continue;
        }
        const std::size_t take = std::min<std::size_t>(chunkSize_ - buffer_.size(), bytes.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + take);
        bytes = bytes.subspan(take);
        if (buffer_.size() == chunkSize_) {
            seal(buffer_);
            buffer_.clear();
        }
    }
}

void EncryptedMediaStreamWriter::seal(std::span<const std::uint8_t> plaintext) {
    sealed_.resize(plaintext.size() + 16);
    format::sealChunk(cipher_, chunkKey_, noncePrefix_, headerDigest_, chunkIndex_, plaintext,
                      sealed_);
    format::writeAll(handle_, sealed_);
    written_ += plaintext.size();
    if (chunkIndex_ >= format::maximumChunkCount) throw Error(Case::invalidHeader);
    ++chunkIndex_;
}

void EncryptedMediaStreamWriter::finish() {
    if (finished_ || handle_ < 0) throw Error(Case::invalidHeader);
    if (acceptedBytes_ != totalLength_) {
        discardTemporaryFile();
        throw Error(Case::invalidHeader);
    }
    if (!buffer_.empty()) {
        std::vector<std::uint8_t> last;
        last.swap(buffer_);
        seal(last);
    }
    const int closing = handle_;
    handle_ = -1;
    if (::fsync(closing) != 0) {
        const int failure = errno;
        ::close(closing);
        format::throwPosixError(failure, temporaryURL_.string());
    }
    if (::close(closing) != 0) format::throwPosixError(errno, temporaryURL_.string());

    std::error_code ignored;
    const bool replace = overwrite_ && std::filesystem::exists(outputURL_, ignored);
    int failure = 0;
    if (replace) {
        if (::rename(temporaryURL_.c_str(), outputURL_.c_str()) != 0) failure = errno;
    } else {
        failure = format::renameExclusiveStatus(temporaryURL_, outputURL_);
    }
    if (failure != 0) {
        discardTemporaryFile();
        if (!replace && failure == EEXIST) throw Error(Case::outputChangedDuringWrite);
        format::throwPosixError(failure, outputURL_.string());
    }
    finished_ = true;
}

void EncryptedMediaStreamWriter::cancel() noexcept {
    if (finished_) return;
    discardTemporaryFile();
    finished_ = true;
}

void EncryptedMediaStreamWriter::discardTemporaryFile() noexcept {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    ::unlink(temporaryURL_.c_str());
}

}  // namespace mirl
