/*
 * Splits an incoming stream into 1 MiB chunks, spools them sealed and, once the total length is
 * known, moves them into the encrypted container. append() fills pending_, and sealPending()
 * writes a full buffer to the spool and records its sealed length. finish() seals the tail, then
 * walks those lengths to read, open and hand over the chunks in order. A chunk's index gives its
 * nonce on both sides, so writing and reading must number the chunks alike.
 */
#include "network-media/spooled_encrypted_sink.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "encrypted-media/encrypted_media_stream_writer.h"
#include "platform/crypto/chacha_poly.h"
#include "platform/crypto/crypto.h"

namespace mirl {

namespace {

constexpr std::size_t kChunk = 1024 * 1024;
using platform::crypto::ChaChaPoly;

void writeAt(int descriptor, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        // A return of 0 makes no progress and sets no errno, so it is thrown as ENOSPC instead of
        // looping for ever.
        if (written <= 0) {
            throw std::system_error(written < 0 ? errno : ENOSPC, std::generic_category(), "write");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void readAt(int descriptor, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(descriptor, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // End of file here means the spool is shorter than the recorded lengths say.
        if (got <= 0)
            throw std::system_error(got < 0 ? errno : EIO, std::generic_category(), "read");
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
}

}  // namespace

SpooledEncryptedSink::SpooledEncryptedSink(std::filesystem::path destination,
                                           std::string_view password)
    : destination_(std::move(destination)),
      containerKeys_(password),
      spool_(destination_.string() + ".spool"),
      key_(platform::crypto::randomBytes(ChaChaPoly::keySize)) {}

SpooledEncryptedSink::~SpooledEncryptedSink() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(pending_.data(), pending_.size());
}

platform::crypto::Bytes SpooledEncryptedSink::nonceFor(std::size_t chunk) const {
    platform::crypto::Bytes nonce(ChaChaPoly::nonceSize, 0);
    // Stores the index big-endian in bytes 4 to 11: chunk 258 puts 1 in byte 10 and 2 in byte 11.
    // A nonce must not repeat under one key.
    for (std::size_t i = 0; i < 8; ++i) nonce[11 - i] = static_cast<std::uint8_t>(chunk >> (8 * i));
    return nonce;
}

void SpooledEncryptedSink::append(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    while (!bytes.empty()) {
        // A full buffer is sealed at once, so there is room here and take is at least 1. From an
        // empty buffer, 1.5 MiB seals one chunk and leaves half a MiB pending.
        const std::size_t take = std::min(bytes.size(), kChunk - pending_.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + take);
        bytes = bytes.subspan(take);
        if (pending_.size() == kChunk) sealPending();
    }
}

void SpooledEncryptedSink::sealPending() {
    if (pending_.empty()) return;
    ChaChaPoly cipher;
    // The number of chunks sealed so far is this chunk's index, so its length is pushed only
    // afterwards.
    const auto sealed = cipher.seal(key_, nonceFor(chunkLengths_.size()), {}, pending_);
    writeAt(spool_.descriptor(), sealed.data(), sealed.size(), spoolBytes_);
    spoolBytes_ += sealed.size();
    chunkLengths_.push_back(sealed.size());
    OPENSSL_cleanse(pending_.data(), pending_.size());
    pending_.clear();
}

void SpooledEncryptedSink::finish() {
    sealPending();
    auto writer = containerKeys_.makeWriter(destination_, total_, true);
    ChaChaPoly cipher;
    platform::crypto::Bytes sealed;
    std::uint64_t offset = 0;
    for (std::size_t chunk = 0; chunk < chunkLengths_.size(); ++chunk) {
        sealed.resize(chunkLengths_[chunk]);
        readAt(spool_.descriptor(), sealed.data(), sealed.size(), offset);
        offset += sealed.size();
        auto plain = cipher.open(key_, nonceFor(chunk), {}, sealed);
        if (!plain) throw std::system_error(EIO, std::generic_category(), "spool");
        writer->append(*plain);
        OPENSSL_cleanse(plain->data(), plain->size());
    }
    writer->finish();
    spool_.discard();
}

void SpooledEncryptedSink::cancel() noexcept { spool_.discard(); }

}  // namespace mirl
