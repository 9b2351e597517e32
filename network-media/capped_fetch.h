#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/dispatch/cancel_token.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

namespace mirl {

// The whole body of a response (any status), fetched on the calling
// thread; none as soon as it grows beyond `cap` bytes. `head` receives the
// final response's status and headers. Throws platform::http::HttpError.
std::optional<std::string> fetchCapped(const platform::http::HttpRequest& request, std::size_t cap,
                                       const platform::dispatch::CancelToken& cancel,
                                       platform::http::HttpResponse& head);

// The same into `body`, which is emptied first but keeps its capacity, so a
// buffer handed in again for every request is not grown again; false when
// the body grew beyond `cap`.
bool fetchCappedInto(std::string& body, const platform::http::HttpRequest& request, std::size_t cap,
                     const platform::dispatch::CancelToken& cancel,
                     platform::http::HttpResponse& head);

}  // namespace mirl
