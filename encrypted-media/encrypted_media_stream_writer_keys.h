#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string_view>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"

namespace mirl {

class EncryptedMediaStreamWriter;

// The keys of a container an EncryptedMediaStreamWriter is about to write.
// Deriving them (PBKDF2) takes some tenths of a second and needs only the
// password and a fresh salt, not the length the header records: it runs on
// a thread of its own from construction on, so it overlaps whatever comes
// before the first byte, such as a download's request. That thread's copy
// of the password is wiped as soon as the keys are derived; releasing the
// object waits for the thread.
class EncryptedMediaStreamWriterKeys {
  public:
    // A password too short or parameters out of range throw
    // EncryptedMediaError here, before any work starts.
    explicit EncryptedMediaStreamWriterKeys(
        std::string_view password, std::uint32_t chunkSize = EncryptedMediaFormat::defaultChunkSize,
        std::uint32_t pbkdfRounds = EncryptedMediaFormat::defaultPBKDFRounds);
    EncryptedMediaStreamWriterKeys(const EncryptedMediaStreamWriterKeys&) = delete;
    EncryptedMediaStreamWriterKeys& operator=(const EncryptedMediaStreamWriterKeys&) = delete;

    // Waits for the keys, then as EncryptedMediaFormat::makeStreamWriter.
    // Once per object.
    std::unique_ptr<EncryptedMediaStreamWriter> makeWriter(const std::filesystem::path& outputURL,
                                                           std::uint64_t totalLength,
                                                           bool overwrite);

  private:
    std::uint32_t chunkSize_;
    std::uint32_t pbkdfRounds_;
    EncryptedMediaFormat::Bytes salt_;
    EncryptedMediaFormat::Bytes noncePrefix_;
    // A future of std::async: its destructor waits for the derivation.
    std::future<EncryptedMediaFormat::DerivedKeys> keys_;
};

}  // namespace mirl
