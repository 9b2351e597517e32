/*
 * Starts deriving a container's keys at construction and builds its writer once the output and
 * length are known. The constructor checks the parameters, draws a salt and nonce prefix and
 * starts the derivation; makeWriter blocks on its future, then seals a header from that same salt
 * and prefix and hands the chunk key to the writer.
 */
#include "encrypted-media/encrypted_media_stream_writer_keys.h"

#include "encrypted-media/encrypted_media_stream_writer.h"

namespace mirl {

namespace format = EncryptedMediaFormat;

EncryptedMediaStreamWriterKeys::EncryptedMediaStreamWriterKeys(std::string_view password,
                                                               std::uint32_t chunkSize,
                                                               std::uint32_t pbkdfRounds)
    : chunkSize_(chunkSize), pbkdfRounds_(pbkdfRounds) {
    format::SecretText normalized{format::normalizedNewPassword(password)};
    format::checkChunkSize(chunkSize);
    // Refused here as well: a container with such a count would never open.
    format::checkRounds(pbkdfRounds);
    salt_ = format::secureRandomData(16);
    noncePrefix_ = format::secureRandomData(8);
    // The task captures its own password and salt, so it shares no member with the constructing
    // thread.
    keys_ =
        std::async(std::launch::async, [secret = normalized, salt = salt_, pbkdfRounds]() mutable {
            const format::Key root = format::deriveRootKey(secret.text, salt, pbkdfRounds);
            format::secureZero(secret.text);
            return format::deriveSubkeys(root, salt);
        });
}

std::unique_ptr<EncryptedMediaStreamWriter> EncryptedMediaStreamWriterKeys::makeWriter(
    const std::filesystem::path& outputURL, std::uint64_t totalLength, bool overwrite) {
    // get() rethrows a failed derivation and leaves the future empty, hence one call per object.
    const format::DerivedKeys keys = keys_.get();
    // Drops just the last extension: clip.mp4.mirl becomes clip.mp4, which records mp4.
    const std::filesystem::path inner = std::filesystem::path(outputURL).replace_extension();
    const std::string extension = format::sanitizedExtension(format::pathExtension(inner));
    const EncryptedMediaHeader header = format::makeHeader(
        totalLength, chunkSize_, pbkdfRounds_, salt_, noncePrefix_, extension, keys.header);
    return std::make_unique<EncryptedMediaStreamWriter>(outputURL, overwrite, header.encoded,
                                                        format::headerDigest(header), keys.chunk,
                                                        noncePrefix_, chunkSize_, totalLength);
}

}  // namespace mirl
