#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/cancel_token.h"
#include "platform/dispatch/outcome.h"
#include "platform/dispatch/serial_queue.h"
#include "platform/http/http_error.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

namespace mirl::platform::http {

// Loads http(s) URLs. Every transfer of a client runs on one worker thread
// that drives a single libcurl multi handle, so many fetches cost no more
// threads than one. Results come back on the main queue, or on a serial queue
// the caller names; a failure arrives as an Outcome holding an HttpError.
class HttpClient {
  public:
    using Completion = std::function<void(dispatch::Outcome<HttpResponse>)>;
    // Bytes received so far, and the expected total when the server said.
    using Progress =
        std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

    struct FetchOptions {
        // Where completion and progress run; the main queue when null. The
        // queue must outlive the fetch.
        dispatch::SerialQueue* queue = nullptr;
        Progress progress;
        // Cancelling ends the transfer with HttpError::Kind::cancelled.
        dispatch::CancelToken cancel;
    };

    HttpClient();
    // Ends every running transfer as cancelled, then stops the worker.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client.
    static HttpClient& shared();

    void fetch(HttpRequest request, Completion done);
    void fetch(HttpRequest request, Completion done, FetchOptions options);

    // Fetches and waits for the result, bounded by the request's timeout;
    // throws HttpError. Blocks, so it is for worker threads only: called on
    // the main thread it stops the process.
    HttpResponse fetchAndWait(HttpRequest request, dispatch::CancelToken cancel = {});

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace mirl::platform::http
