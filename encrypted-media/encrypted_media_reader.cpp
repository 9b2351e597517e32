#include "encrypted-media/encrypted_media_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"

namespace mirl {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace format = EncryptedMediaFormat;

}  // namespace

struct EncryptedMediaReader::Parts {
    std::filesystem::path url;
    EncryptedMediaHeader header;
    format::Key chunkKey;
    format::Digest digest;
    int fileDescriptor;
    format::FileIdentity identity;
};

EncryptedMediaReader::Parts EncryptedMediaReader::openFile(const std::filesystem::path& url,
                                                           std::string_view password) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) format::throwPosixError(errno, url.string());
    try {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
            throw Error(Case::notEncryptedFile);
        const auto bytes = format::readExactlyAt(fd, 0, format::headerSize);
        EncryptedMediaHeader header =
            format::parseHeader(bytes, static_cast<std::uint64_t>(status.st_size));
        format::DerivedKeys keys = format::verifyHeader(header, password);
        const format::Digest digest = format::headerDigest(header);
        return Parts{
            url,
            std::move(header),
            std::move(keys.chunk),
            digest,
            fd,
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
    } catch (...) {
        ::close(fd);
        throw;
    }
}

EncryptedMediaReader::EncryptedMediaReader(const std::filesystem::path& url,
                                           std::string_view password)
    : EncryptedMediaReader(openFile(url, password)) {}

EncryptedMediaReader::EncryptedMediaReader(Parts parts)
    : url_(std::move(parts.url)),
      header_(std::move(parts.header)),
      chunkKey_(std::move(parts.chunkKey)),
      headerDigest_(parts.digest),
      fileDescriptor_(parts.fileDescriptor),
      sourceIdentity_(parts.identity) {}

EncryptedMediaReader::~EncryptedMediaReader() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
}

std::vector<std::uint8_t> EncryptedMediaReader::readPlaintext(std::uint64_t offset,
                                                              std::int64_t length) {
    const std::uint64_t total = header_.originalLength;
    if (length < 0 || offset > total ||
        static_cast<std::uint64_t>(length) > std::numeric_limits<std::uint64_t>::max() - offset)
        throw Error(Case::invalidRange);
    const std::uint64_t end = std::min(total, offset + static_cast<std::uint64_t>(length));
    if (end == offset) return {};

    return lock_.withLock([&] {
        std::vector<std::uint8_t> result;
        result.reserve(end - offset);
        const std::uint64_t chunkSize = header_.chunkSize;
        for (std::uint64_t index = offset / chunkSize; index <= (end - 1) / chunkSize; ++index) {
            const auto& chunk = decryptedChunkLocked(static_cast<std::uint32_t>(index));
            const std::uint64_t start = index * chunkSize;
            const std::uint64_t from = std::max(offset, start) - start;
            const std::uint64_t to = std::min(start + chunk.size(), end) - start;
            if (to > chunk.size() || from > to) throw Error(Case::invalidRange);
            result.insert(result.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from),
                          chunk.begin() + static_cast<std::ptrdiff_t>(to));
        }
        return result;
    });
}

const std::vector<std::uint8_t>& EncryptedMediaReader::decryptedChunkLocked(std::uint32_t index) {
    if (auto hit = cachedChunks_.find(index); hit != cachedChunks_.end()) {
        cacheOrder_.remove(index);
        cacheOrder_.push_back(index);
        return hit->second;
    }
    // Decrypt into the buffer of the last evicted chunk, so steady reading
    // allocates nothing; a chunk that fails to verify leaves the cache as it was.
    decryptChunkUncached(index, cipher_, spare_);
    ++misses_;
    auto& stored = cachedChunks_[index] = std::move(spare_);
    spare_.clear();
    cacheOrder_.push_back(index);
    while (static_cast<int>(cacheOrder_.size()) > maximumCachedChunks) {
        auto evicted = cachedChunks_.find(cacheOrder_.front());
        spare_ = std::move(evicted->second);
        cachedChunks_.erase(evicted);
        cacheOrder_.pop_front();
    }
    return stored;
}

void EncryptedMediaReader::decryptChunkUncached(std::uint32_t index, format::ChaChaPoly& cipher,
                                                std::vector<std::uint8_t>& buffer) const {
    const std::uint32_t length = format::chunkPlaintextLength(header_, index);
    const std::uint64_t position = format::chunkPhysicalOffset(index, header_.chunkSize);
    buffer.resize(std::size_t{length} + 16);
    format::readExactlyAt(fileDescriptor_, position, buffer);
    format::openChunk(cipher, chunkKey_, header_.noncePrefix, headerDigest_, index, buffer,
                      std::span(buffer).first(length));
    buffer.resize(length);
}

void EncryptedMediaReader::decryptChunkInto(std::uint32_t index, format::ChaChaPoly& cipher,
                                            std::span<std::uint8_t> plaintext) const {
    if (plaintext.size() != format::chunkPlaintextLength(header_, index))
        throw Error(Case::invalidRange);
    const std::uint64_t position = format::chunkPhysicalOffset(index, header_.chunkSize);
    std::array<std::uint8_t, 16> tag{};
    format::readExactlyAt(fileDescriptor_, position, plaintext, tag);
    format::openChunk(cipher, chunkKey_, header_.noncePrefix, headerDigest_, index, plaintext, tag,
                      plaintext);
}

void EncryptedMediaReader::clearCache() {
    lock_.withLock([&] {
        cachedChunks_.clear();
        cacheOrder_.clear();
    });
}

std::uint64_t EncryptedMediaReader::cacheMissCount() const {
    return lock_.withLock([&] { return misses_; });
}

bool EncryptedMediaReader::refersToFile(const std::filesystem::path& url) const {
    struct stat status {};
    if (url.empty() || ::lstat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return refersToFile(static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino));
}

bool EncryptedMediaReader::refersToFile(std::uint64_t device, std::uint64_t inode) const {
    return sourceIdentity_ == format::FileIdentity{device, inode};
}

std::shared_ptr<EncryptedMediaReader> EncryptedMediaReader::makeIndependentCopy() const {
    const int fd = ::fcntl(fileDescriptor_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) format::throwPosixError(errno, url_.string());
    return std::shared_ptr<EncryptedMediaReader>(new EncryptedMediaReader(
        Parts{url_, header_, chunkKey_, headerDigest_, fd, sourceIdentity_}));
}

}  // namespace mirl
