/*
 * Turns a container back into its plain file, chunk by chunk, on several workers. Both commit
 * routes, the one-shot decrypt and stageDecryption, end in decryptBody, which reserves the
 * output's space, then lets each worker open a chunk and write it when its turn comes. Progress is
 * reported in chunk order by the pipeline's second callback, not by the workers. Cancellation is
 * checked between steps and leaves as an exception, as errors do.
 */
#include <unistd.h>

#include <cerrno>

#include "encrypted-media/chunk_buffer.h"
#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_staged_decryption.h"

namespace mirl::EncryptedMediaFormat {

// Writes through the descriptor at explicit offsets; outputName serves only to name the file in
// errors. Returning means the chunks are written, not that they are flushed: decryptAndFlush adds
// that.
void decryptBody(const EncryptedMediaReader& reader, int output, unsigned workers,
                 EncryptedMediaCancellation* cancellation,
                 const EncryptedMediaProgressHandler& progress,
                 const std::filesystem::path& outputName) {
    const std::uint64_t total = reader.originalLength();
    const std::uint64_t chunkSize = reader.chunkSize();
    if (progress) progress({0, total});
    checkCancellation(cancellation);
    namingFile(outputName, [&] { reserveSpace(output, total); });
    // Each worker reads, checks, opens and writes its chunk in a buffer of
    // its own, the writes taking turns in chunk order (why, and why not into
    // a mapping of the output: see the encryption).
    // A buffer per worker, free again once its chunk is written: the same
    // few megabytes are used over and over, so they stay in the caches.
    std::vector<ChunkBuffer> buffers(std::max(workers, 1u), ChunkBuffer(chunkSize));
    std::vector<platform::crypto::ChaChaPolyRandomAccess> ciphers(std::max(workers, 1u));
    ChunkTurns turns;
    const auto openOne = [&](std::uint64_t chunk, unsigned worker) {
        try {
            checkCancellation(cancellation);
            const auto index = static_cast<std::uint32_t>(chunk);
            const std::uint64_t writeTo = chunk * chunkSize;
            // The last chunk may be short. With 65536-byte chunks and a total of 327697, chunk 5
            // writes at 327680 and its length is min(17, 65536) = 17. The two offsets passed along
            // are where the chunk is read and where it is written, which decide its place in the
            // buffer.
            const auto plaintext =
                buffers[worker].place(std::min(total - writeTo, chunkSize),
                                      chunkPhysicalOffset(index, reader.chunkSize()), writeTo);
            namingFile(reader.url(),
                       [&] { reader.decryptChunkInto(index, ciphers[worker], plaintext); });
            turns.inTurn(chunk, [&] {
                namingFile(outputName, [&] { writeAllAt(output, writeTo, plaintext); });
            });
        } catch (...) {
            // Must come before the rethrow: later chunks may already be waiting for a turn that
            // this one will now never pass on.
            turns.fail(chunk);
            throw;
        }
    };
    const auto writeOne = [&](std::uint64_t chunk) {
        checkCancellation(cancellation);
        const std::uint64_t done = std::min(total, (chunk + 1) * chunkSize);
        if (progress) progress({done, total});
        // Checked again because the progress callback may itself cancel; no further progress is
        // then reported.
        checkCancellation(cancellation);
    };
    ChunkPipeline::run(reader.header().chunkCount(), workers, openOne, writeOne);
}

namespace {

// The one-shot decryption flushes before its rename too, so a crash right
// after the commit cannot leave an empty file under the final name.
void decryptAndFlush(const EncryptedMediaReader& reader, int output,
                     EncryptedMediaCancellation* cancellation,
                     const EncryptedMediaProgressHandler& progress,
                     const std::filesystem::path& outputURL) {
    decryptBody(reader, output, ChunkPipeline::defaultWorkerCount(), cancellation, progress,
                outputURL);
    checkCancellation(cancellation);
    if (::fsync(output) != 0) throwPosixError(errno, outputURL.string());
}

}  // namespace

std::shared_ptr<EncryptedMediaReader> open(const std::filesystem::path& url,
                                           std::string_view password) {
    return std::make_shared<EncryptedMediaReader>(url, password);
}

void decrypt(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
             std::string_view password, bool overwrite, EncryptedMediaCancellation* cancellation,
             const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    EncryptedMediaReader reader(inputURL, password);
    checkCancellation(cancellation);
    decrypt(reader, outputURL, overwrite, cancellation, progress);
}

void decrypt(EncryptedMediaReader& reader, const std::filesystem::path& outputURL, bool overwrite,
             EncryptedMediaCancellation* cancellation,
             const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    validateDistinct(reader.url(), outputURL);
    // The descriptor given to the callback is not yet the file under its final name, so an
    // exception from the body or the flush keeps the output from being committed.
    writeAtomically(outputURL, overwrite, cancellation, [&](int output) {
        decryptAndFlush(reader, output, cancellation, progress, outputURL);
    });
}

std::unique_ptr<EncryptedMediaStagedDecryption> stageDecryption(
    EncryptedMediaReader& reader, const std::filesystem::path& outputURL,
    EncryptedMediaCancellation* cancellation, const EncryptedMediaProgressHandler& progress) {
    checkCancellation(cancellation);
    validateDistinct(reader.url(), outputURL);
    // The body reads from a copy of its own, not the caller's reader. The callback borrows this
    // local and the arguments by reference, so it is valid only while create runs.
    const std::shared_ptr<EncryptedMediaReader> copy = reader.makeIndependentCopy();
    return EncryptedMediaStagedDecryption::create(outputURL, cancellation, [&](int output) {
        decryptBody(*copy, output, ChunkPipeline::defaultWorkerCount(), cancellation, progress,
                    outputURL);
    });
}

}  // namespace mirl::EncryptedMediaFormat
