#pragma once

#include <functional>
#include <string_view>

#include "platform/dispatch/cancel_token.h"
#include "platform/http/http_error.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

namespace mirl::platform::http {

// One exchange whose body is handed over as it arrives instead of being
// collected, for bodies of any size. It runs on the calling thread (a
// worker's, never the main thread) with a libcurl handle of its own, so a
// slow consumer slows only its own transfer.
//
// Redirects are followed here, not by libcurl, so the request's headers
// (a page's Referer and cookies) go on only while the origin stays the one
// first asked; a redirect elsewhere is fetched without them. Only http and
// https, redirects included.
class HttpStream {
  public:
    struct Handlers {
        // The final response's status and headers (any status: an error
        // status is the caller's to judge); false ends the exchange.
        std::function<bool(const HttpResponse& head)> onHead;
        // A piece of the body; false ends the exchange.
        std::function<bool(std::string_view bytes)> onData;
    };

    // The final response's head, once its body has been handed over.
    // request.timeout bounds connecting and any stall of the body;
    // request.deadline, when given, the whole transfer. Throws HttpError: cancelled when the token
    // is cancelled or a handler said stop, otherwise the transport's failure.
    static HttpResponse run(const HttpRequest& request, const Handlers& handlers,
                            const dispatch::CancelToken& cancel = {});
};

}  // namespace mirl::platform::http
