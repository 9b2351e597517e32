/*
 * Carries one caption request to the service and turns its outcome into a response or a normalised
 * exception. Callers prepare a LiveCaptionHTTPRequest with the header helpers and pass it to
 * exchange() with a network session. The session supplies the cancel token, the bounded reader
 * collects the body under a byte limit, and the status is judged once the transfer has ended. The
 * session's mutex guards its token and its invalidated flag, so another thread can cancel while a
 * transfer blocks.
 */
#include "live-captions/live_caption_service_transport.h"

#include <nlohmann/json.hpp>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/http/http_error.h"
#include "platform/http/http_stream.h"

namespace mirl {

namespace {

using live_caption_text::trimmed;
using platform::http::HttpError;

// HTTP header names are case-insensitive, so "user-agent" and "User-Agent" must count as the same
// header.
bool sameName(const std::string& a, const std::string& b) { return lowercased(a) == lowercased(b); }

}  // namespace

// Removes each entry of that name before appending, so no duplicate survives and the last call
// wins. A replaced header moves to the end of the list.
void LiveCaptionHTTPRequest::setHeader(const std::string& name, const std::string& value) {
    std::erase_if(headers, [&](const auto& entry) { return sameName(entry.first, name); });
    headers.emplace_back(name, value);
}

std::optional<std::string> LiveCaptionHTTPRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& LiveCaptionHTTPPrivacy::headers() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"User-Agent", "MirlPlay-Caption-Client/1"},
        {"Accept-Language", "*"},
        {"Accept-Encoding", "identity"},
    };
    return table;
}

// Replaces values the request already has for these names; a setHeader() call made afterwards
// would override them again.
void LiveCaptionHTTPPrivacy::apply(LiveCaptionHTTPRequest& request) {
    for (const auto& [name, value] : headers()) request.setHeader(name, value);
}

platform::dispatch::CancelToken LiveCaptionNetworkSession::token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

// The running transfers hold the old token, so it is cancelled before a fresh one takes its place
// for later transfers. After invalidate() no fresh token is made, and a transfer started later
// gets one that is already cancelled.
void LiveCaptionNetworkSession::cancel() {
    std::lock_guard lock(mutex_);
    token_.cancel();
    if (!invalidated_) token_ = platform::dispatch::CancelToken();
}

void LiveCaptionNetworkSession::invalidate() {
    std::lock_guard lock(mutex_);
    invalidated_ = true;
    token_.cancel();
}

bool LiveCaptionNetworkSession::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

LiveCaptionHTTPResponse LiveCaptionBoundedResponse::data(const LiveCaptionHTTPRequest& request,
                                                         LiveCaptionNetworkSession& session,
                                                         std::int64_t maximumBytes) {
    platform::http::HttpRequest http;
    http.url = request.url;
    http.method = platform::http::HttpMethod::post;
    http.headers = request.headers;
    http.body = request.body;
    http.timeout = request.timeout;
    // The same limit holds for the whole transfer: a service that trickles
    // its answer must not hold the caption loop.
    http.deadline = request.timeout;
    // The service is asked once; a redirect is answered as what it is.
    http.followRedirects = false;
    // A negative limit becomes 0 rather than wrapping to a huge unsigned value; with 0, only an
    // empty body is accepted.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maximumBytes, 0));
    LiveCaptionHTTPResponse response;
    // Records why a handler stopped the transfer, since returning false cannot carry a reason.
    bool tooLarge = false;
    platform::http::HttpStream::Handlers handlers;
    handlers.onHead = [&](const platform::http::HttpResponse& head) {
        response.status = head.status;
        if (const auto type = head.header("Content-Type")) {
            // "Application/JSON; charset=utf-8" becomes "application/json". Without a semicolon
            // find() returns npos and substr() takes the whole value.
            response.mimeType = lowercased(trimmed(type->substr(0, type->find(';'))));
        }
        if (const auto length = head.header("Content-Length")) {
            try {
                const auto declared = std::stoull(*length);
                if (declared > limit) {
                    tooLarge = true;
                    return false;
                }
                // Reserving is bounded, because a declared length above the limit has already
                // returned. A length that cannot be parsed is ignored, and the check in onData
                // still enforces the limit.
                response.body.reserve(declared);
            } catch (const std::exception&) {
            }
        }
        return true;
    };
    handlers.onData = [&](std::string_view bytes) {
        // Checked before appending, so the buffer stays within the limit. With a limit of 1048576
        // and 1048000 bytes held, a chunk of 1000 is refused whole.
        if (response.body.size() + bytes.size() > limit) {
            tooLarge = true;
            return false;
        }
        response.body.append(bytes);
        return true;
    };
    // Taken once per transfer, so a later session.cancel() reaches this transfer but not the ones
    // started after it.
    const auto token = session.token();
    try {
        platform::http::HttpStream::run(http, handlers, token);
    } catch (const HttpError&) {
        // The size limit takes precedence over the HttpError, which may be no more than the result
        // of the handler stopping the transfer.
        if (tooLarge) throw LiveCaptionServiceError::responseTooLarge(maximumBytes);
        throw;
    }
    // Covers a run that returns normally after a handler stopped it, so a truncated body is not
    // returned as a success.
    if (tooLarge) throw LiveCaptionServiceError::responseTooLarge(maximumBytes);
    return response;
}

// Rethrows to learn the type, so the pointer must not be null. The catch-all lets other types,
// such as responseTooLarge, fall through to the return of the original pointer.
std::exception_ptr LiveCaptionServiceTransport::normalizedNetworkError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::cancelled) {
            return std::make_exception_ptr(platform::dispatch::CancellationError());
        }
        if (e.kind() == HttpError::Kind::timedOut) {
            return std::make_exception_ptr(
                LiveCaptionServiceError(LiveCaptionServiceError::Kind::timedOut));
        }
    } catch (...) {
    }
    return error;
}

void LiveCaptionServiceTransport::validateHTTPResponse(const LiveCaptionHTTPResponse& response) {
    // Status 0 is the default left in place when no head set it, so it is a malformed response and
    // not an HTTP error.
    if (response.status <= 0) {
        throw LiveCaptionServiceError(LiveCaptionServiceError::Kind::malformedResponse);
    }
    if (response.status >= 200 && response.status <= 299) return;
    throw LiveCaptionServiceError::httpStatus(static_cast<int>(response.status),
                                              providerErrorMessage(response.body));
}

std::optional<std::string> LiveCaptionServiceTransport::providerErrorMessage(
    const std::string& body) {
    // With exceptions turned off, bad JSON yields a discarded value. {"error":{"message":"busy"}}
    // gives "busy", while {"error":"busy"} or an HTML page gives none, and the caller then reports
    // the status alone.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto error = json.find("error");
    if (error == json.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

LiveCaptionHTTPResponse LiveCaptionServiceTransport::exchange(const LiveCaptionHTTPRequest& request,
                                                              LiveCaptionNetworkSession& session,
                                                              std::int64_t maximumBytes) {
    LiveCaptionHTTPResponse response;
    try {
        response = LiveCaptionBoundedResponse::data(request, session, maximumBytes);
    } catch (...) {
        // Only failures of the transfer are normalised; the status check stays outside the try
        // block and throws its own errors directly.
        std::rethrow_exception(normalizedNetworkError(std::current_exception()));
    }
    validateHTTPResponse(response);
    return response;
}

void LiveCaptionServiceTransport::applyMetadataHeaders(LiveCaptionHTTPRequest& request,
                                                       const std::string& sessionID,
                                                       std::int64_t sequence,
                                                       std::int64_t mediaStartMilliseconds) {
    request.setHeader("X-Mirl-Session-ID", sessionID);
    request.setHeader("X-Mirl-Sequence", std::to_string(sequence));
    request.setHeader("X-Mirl-Media-Start-Milliseconds", std::to_string(mediaStartMilliseconds));
}

void LiveCaptionServiceTransport::applyAuthorization(LiveCaptionHTTPRequest& request,
                                                     const std::optional<std::string>& apiKey) {
    // Without a usable key the request is left alone, including any Authorization header it
    // already has.
    if (apiKey && !apiKey->empty()) request.setHeader("Authorization", "Bearer " + *apiKey);
}

}  // namespace mirl
