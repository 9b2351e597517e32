/*
 * Runs one HTTP request for a save and turns its outcomes into the exceptions a save reports.
 * fetchForSaveInto does the work on the caller's buffer, and fetchForSave wraps it with a fresh
 * one.
 */
#include "network-media/network_fetch.h"

#include "network-media/capped_fetch.h"
#include "network-media/stream_download_error.h"
#include "platform/http/http_error.h"

namespace mirl {

bool fetchForSaveInto(std::string& body, const std::string& url,
                      const std::map<std::string, std::string>& headers,
                      const std::optional<platform::http::ByteRange>& range, std::size_t cap,
                      const platform::dispatch::CancelToken& cancel,
                      const std::exception_ptr& tooLarge, std::string* finalURL) {
    platform::http::HttpRequest request;
    request.url = url;
    request.headers.assign(headers.begin(), headers.end());
    request.range = range;
    request.timeout = std::chrono::seconds(60);
    platform::http::HttpResponse head;
    bool whole = false;
    try {
        whole = fetchCappedInto(body, request, cap, cancel, head);
    } catch (const platform::http::HttpError& error) {
        // Cancellation and a refused scheme keep kinds of their own; other HttpErrors become
        // serverError without a status. Exceptions of other types pass through unchanged.
        if (error.kind() == platform::http::HttpError::Kind::cancelled) {
            throw StreamDownloadError(StreamDownloadError::Kind::cancelled);
        }
        if (error.kind() == platform::http::HttpError::Kind::refusedScheme) {
            throw StreamDownloadError(StreamDownloadError::Kind::notHTTP);
        }
        throw StreamDownloadError(StreamDownloadError::Kind::serverError);
    }
    // Tested before the status, so an error page beyond the cap is reported as tooLarge. The
    // pointer must not be null, as rethrow_exception requires.
    if (!whole) std::rethrow_exception(tooLarge);
    // Redirect statuses count as failures too: 206 passes, 304 throws and carries 304 as its
    // status.
    if (head.status >= 300)
        throw StreamDownloadError(StreamDownloadError::Kind::serverError, head.status);
    // Written on success only; after a throw the caller's string is untouched.
    if (finalURL) *finalURL = head.effectiveURL;
    return head.reusedConnection;
}

std::string fetchForSave(const std::string& url, const std::map<std::string, std::string>& headers,
                         const std::optional<platform::http::ByteRange>& range, std::size_t cap,
                         const platform::dispatch::CancelToken& cancel,
                         const std::exception_ptr& tooLarge, std::string* finalURL) {
    std::string body;
    fetchForSaveInto(body, url, headers, range, cap, cancel, tooLarge, finalURL);
    return body;
}

}  // namespace mirl
