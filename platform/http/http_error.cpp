/*
 * Builds the readable text for each kind of fetch error from the detail, status or limit that
 * belongs to that kind.
 */
#include "platform/http/http_error.h"

namespace mirl::platform::http {

HttpError::HttpError(Kind kind, std::string detail, long status, std::size_t limit)
    : kind_(kind), detail_(std::move(detail)), status_(status), limit_(limit) {
    // Stored once so that what(), which is noexcept, can return a pointer without building a
    // string. The fields description() reads are already set here.
    message_ = description();
}

std::string HttpError::description() const {
    switch (kind_) {
        case Kind::unreachable:
            return "The server cannot be reached: " + detail_ + ".";
        case Kind::timedOut:
            return "The server did not answer in time.";
        case Kind::httpStatus:
            return "The server answered with HTTP status " + std::to_string(status_) + ".";
        case Kind::tooLarge:
            return "The response is larger than " + std::to_string(limit_) + " bytes.";
        case Kind::cancelled:
            return "The request was cancelled.";
        case Kind::refusedScheme:
            return "Only http and https addresses can be loaded.";
        case Kind::tooManyRedirects:
            return "The server redirected too many times.";
        case Kind::failed:
            return "The request failed: " + detail_ + ".";
    }
    // Reached only if kind_ holds none of the named values.
    return "The request failed.";
}

}  // namespace mirl::platform::http
