#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/cancel_token.h"

namespace mirl {

// One POST to the caption service.
struct LiveCaptionHTTPRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{15000};

    // Sets (replaces) a header.
    void setHeader(const std::string& name, const std::string& value);
    std::optional<std::string> header(const std::string& name) const;
};

struct LiveCaptionHTTPResponse {
    long status = 0;
    // The Content-Type without parameters, lower-cased; none when not sent.
    std::optional<std::string> mimeType;
    std::string body;
};

// The headers every caption request carries, so nothing in them tells the
// service more than it needs: a fixed agent, no language preference, and
// uncompressed bodies (the response limit counts the bytes as sent).
class LiveCaptionHTTPPrivacy {
  public:
    static const std::vector<std::pair<std::string, std::string>>& headers();
    static void apply(LiveCaptionHTTPRequest& request);
};

// The transfers of one prepared provider session: cancel() ends those
// running and keeps the session usable; invalidate() ends them for good.
// No cookies, no cache and no redirects are ever involved. Thread-safe.
class LiveCaptionNetworkSession {
  public:
    // The token of the transfers started now.
    platform::dispatch::CancelToken token() const;
    void cancel();
    void invalidate();
    bool isInvalidated() const;

  private:
    mutable std::mutex mutex_;
    platform::dispatch::CancelToken token_;
    bool invalidated_ = false;
};

// Reads a response body into one buffer that never grows past the limit;
// a declared length over it fails before any body byte is kept. Blocks:
// worker threads only. Throws HttpError (cancelled, timedOut, …) or
// LiveCaptionServiceError responseTooLarge.
class LiveCaptionBoundedResponse {
  public:
    static LiveCaptionHTTPResponse data(const LiveCaptionHTTPRequest& request,
                                        LiveCaptionNetworkSession& session,
                                        std::int64_t maximumBytes);
};

// The error handling both clients share.
class LiveCaptionServiceTransport {
  public:
    // Cancelled transfers become a CancellationError, timed-out ones
    // timedOut; anything else is passed on as it is.
    static std::exception_ptr normalizedNetworkError(std::exception_ptr error);
    // Non-2xx (redirects included) throws httpStatus with the service's
    // message.
    static void validateHTTPResponse(const LiveCaptionHTTPResponse& response);
    // "error"."message" of a JSON error body, as sent.
    static std::optional<std::string> providerErrorMessage(const std::string& body);
    // The bounded download, its failures normalised, then the status
    // judged. Blocks: worker threads only.
    static LiveCaptionHTTPResponse exchange(const LiveCaptionHTTPRequest& request,
                                            LiveCaptionNetworkSession& session,
                                            std::int64_t maximumBytes);
    // X-Mirl-Session-ID, X-Mirl-Sequence, X-Mirl-Media-Start-Milliseconds.
    static void applyMetadataHeaders(LiveCaptionHTTPRequest& request, const std::string& sessionID,
                                     std::int64_t sequence, std::int64_t mediaStartMilliseconds);
    // A bearer token only for a key that is present and not empty.
    static void applyAuthorization(LiveCaptionHTTPRequest& request,
                                   const std::optional<std::string>& apiKey);
};

}  // namespace mirl
