/*
 * Runs one HTTP download on behalf of a save task, feeding the response into a sink that writes
 * either a plain file or the encrypted container. The response head decides whether the save can
 * go on and creates the sink; the body then flows into it and drives the progress. Errors raised
 * in the handlers are parked in a local and rethrown once the transfer has ended. The sink is
 * finished only after the cancellation and length checks, and cancelled on any exception.
 */
#include "network-media/stream_download.h"

#include <memory>

#include "encrypted-media/encrypted_media_stream_writer.h"
#include "encrypted-media/encrypted_media_stream_writer_keys.h"
#include "foundation/url.h"
#include "network-media/pipelined_sink.h"
#include "network-media/plain_file_sink.h"
#include "network-media/stream_download_error.h"
#include "platform/http/http_stream.h"

namespace mirl {

namespace {

namespace http = platform::http;
using Kind = StreamDownloadError::Kind;

std::optional<std::uint64_t> announcedLength(const http::HttpResponse& head) {
    const auto text = head.header("Content-Length");
    // Signs, spaces and lists count as no length. A digit string too large for 64 bits makes
    // stoull throw, which onHead catches and parks.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(*text);
}

}  // namespace

// Joins here because run() is overridden in this class: once this destructor is done, a virtual
// call would no longer reach it.
StreamDownload::~StreamDownload() { joinWorker(); }

void StreamDownload::run(Job& job) {
    const auto url = URL::parse(job.sourceURL);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        throw StreamDownloadError(Kind::notHTTP);
    }
    http::HttpRequest request;
    request.url = job.sourceURL;
    request.headers.assign(job.headers.begin(), job.headers.end());
    request.timeout = std::chrono::seconds(60);

    // The key derivation, the slow part of an encrypted save's start,
    // overlaps the request and the first buffers of the response.
    std::optional<EncryptedMediaStreamWriterKeys> keys;
    // Reads the password, so it has to come before the wipe.
    if (job.password) keys.emplace(*job.password);
    job.wipePassword();
    // Declared after keys and so destroyed before it, since the factory given to the sink refers
    // to keys.
    std::unique_ptr<StreamDownloadSink> sink;
    std::exception_ptr failure;
    std::optional<std::uint64_t> length;
    std::uint64_t received = 0;
    http::HttpStream::Handlers handlers;
    handlers.onHead = [&](const http::HttpResponse& head) {
        try {
            if (head.status >= 300) throw StreamDownloadError(Kind::serverError, head.status);
            length = announcedLength(head);
            if (keys && !length) throw StreamDownloadError(Kind::lengthUnknownForEncryption);
            sink = std::make_unique<PipelinedSink>(
                [&, total = length]() -> std::unique_ptr<StreamDownloadSink> {
                    if (keys) return keys->makeWriter(job.destination, *total, true);
                    return std::make_unique<PlainFileSink>(job.destination, true);
                });
            reportProgress(length ? std::optional(0.0) : std::nullopt);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };
    handlers.onData = [&](std::string_view bytes) {
        try {
            sink->append({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            received += bytes.size();
            // A length of 0 would divide by zero, so it reports unknown progress. Otherwise 50
            // bytes of 200 report 0.25.
            if (length && *length > 0) {
                reportProgress(static_cast<double>(received) / static_cast<double>(*length));
            } else {
                reportProgress(std::nullopt);
            }
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };
    try {
        http::HttpStream::run(request, handlers, cancelToken());
        // Comes before the length check, because a cancelled transfer is usually short as well and
        // would pass for a lost connection.
        throwIfCancelled();
        // A connection that ends short of the announced length is a failed
        // download, not a shorter file.
        if (length && received != *length) throw StreamDownloadError(Kind::serverError);
        sink->finish();
    } catch (const http::HttpError& error) {
        if (sink) sink->cancel();
        // The handler's own error is the real cause, so it wins over the transfer error, then
        // cancellation does.
        if (failure) std::rethrow_exception(failure);
        throwIfCancelled();
        if (error.kind() == http::HttpError::Kind::refusedScheme) {
            throw StreamDownloadError(Kind::notHTTP);
        }
        throw StreamDownloadError(Kind::serverError);
    } catch (...) {
        if (sink) sink->cancel();
        throw;
    }
}

}  // namespace mirl
