/*
 * Runs HTTP fetches on one worker thread that drives a libcurl multi handle. A fetch is packed
 * into a Transfer and queued by submit; the worker's loop picks it up, configures an easy handle
 * for it, lets libcurl call back with headers, body and progress, and turns the final CURLcode
 * into an Outcome. The Transfer is destroyed right after its outcome is delivered, which also
 * frees its libcurl handle. Callers and the worker share the incoming list and the stop flag under
 * the mutex, while the active map is used by the worker thread alone.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/http/curl_support.h"

namespace mirl::platform::http {

namespace {

using Kind = HttpError::Kind;
using Deliver = std::function<void(dispatch::Outcome<HttpResponse>)>;
using Post = std::function<void(std::function<void()>)>;

using curl_support::kAllowedProtocols;
using curl_support::rangeText;
using curl_support::trimmed;
// How often a running transfer's cancel token is looked at.
constexpr int kCancelCheckMilliseconds = 50;
// Bounds the sleep of a worker with nothing active. New work does not wait for it, because submit
// and the destructor wake the poll.
constexpr int kIdleWaitMilliseconds = 60 * 1000;

// Every Worker constructor calls this before its first use of libcurl; call_once makes a second
// client, perhaps built on another thread, wait for the first initialisation instead of repeating
// it.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

dispatch::Outcome<HttpResponse> failure(HttpError error) {
    return dispatch::Outcome<HttpResponse>::failure(std::make_exception_ptr(std::move(error)));
}

// One fetch from submission to delivery. It stays behind a unique_ptr because configure hands its
// raw address to libcurl for the callbacks: moving the pointer between incoming and active leaves
// that address valid.
struct Transfer {
    HttpRequest request;
    Deliver deliver;
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress;
    // Read on the worker thread in start, dropCancelled, reportProgress and errorFor.
    dispatch::CancelToken cancel;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    // Set when receiveBody itself stopped the transfer, so that errorFor can tell the size cap
    // from other write errors.
    bool overCap = false;
    std::uint64_t reportedBytes = 0;

    // Runs only when the easy handle is not, or no longer, in the multi handle: finish removes it
    // first, and start's early returns come before it is added.
    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    // A body of exactly maxBodyBytes passes. With a cap of 1000 and 990 bytes held, a chunk of 20
    // makes 1010 and is refused whole, so the stored body never exceeds the cap.
    if (transfer.response.body.size() + length > transfer.request.maxBodyBytes) {
        transfer.overCap = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer.response.body.append(data, length);
    return length;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // Each response of a redirect chain starts with its status line; only
    // the headers of the last one are kept.
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();
        return length;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        transfer.response.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                               std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
}

int reportProgress(void* context, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.cancel.isCancelled()) return 1;  // aborts the transfer
    // libcurl calls this repeatedly even when no data arrived; comparing with reportedBytes keeps
    // the same count from being posted twice. A total of 0 means the length is unknown and is
    // passed on as nullopt.
    if (transfer.progress && received > 0 &&
        static_cast<std::uint64_t>(received) != transfer.reportedBytes) {
        transfer.reportedBytes = static_cast<std::uint64_t>(received);
        transfer.progress(transfer.reportedBytes, total > 0 ? std::optional<std::uint64_t>(
                                                                  static_cast<std::uint64_t>(total))
                                                            : std::nullopt);
    }
    return 0;
}

// Returns false when libcurl refuses an option (a libcurl too old for the
// protocol restriction must not silently load every scheme).
bool configure(Transfer& transfer) {
    CURL* easy = transfer.easy;
    const HttpRequest& request = transfer.request;
    bool ok = true;
    // Keeps the first failure: once ok is false, later successes cannot turn it back.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // libcurl copies string options, so this local and the range text below may end with the
    // function. The post body is the exception and is read from the request the Transfer owns.
    const std::string withoutProxy = curl_support::hostsWithoutProxy();
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, withoutProxy.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L));
    set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.maxRedirects));
    ok = ok && curl_support::setStoredLogin(easy, request.url);
    if (request.method == HttpMethod::head) {
        set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    } else {
        // Refuses at once a body whose announced length is over the cap;
        // receiveBody catches one that announces none. A HEAD reads no
        // body, so the length it announces is no reason to fail.
        set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(request.maxBodyBytes)));
    }
    if (request.method == HttpMethod::post) {
        set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size())));
        // An empty "Expect:" removes the header libcurl may add to a post, which would make it
        // wait for a 100 Continue before sending the body.
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    }
    const std::string range = request.range ? rangeText(*request.range) : std::string();
    if (request.range) set(curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()));
    if (!curl_support::appendHeaders(transfer.headerList, request.headers)) return false;
    // libcurl keeps the list pointer without copying the list, so the Transfer owns it until the
    // transfer is over.
    if (transfer.headerList) set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receiveBody));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &receiveHeader));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &reportProgress));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
    return ok;
}

HttpError errorFor(const Transfer& transfer, CURLcode code) {
    // Comes first so that a cancelled fetch is reported as cancelled, whatever error libcurl
    // happened to end with.
    if (transfer.cancel.isCancelled() || code == CURLE_ABORTED_BY_CALLBACK) {
        return HttpError(Kind::cancelled);
    }
    switch (code) {
        case CURLE_WRITE_ERROR:
            // Without overCap the write error was not caused by the cap and falls through to the
            // general transport mapping.
            if (transfer.overCap)
                return HttpError(Kind::tooLarge, {}, 0, transfer.request.maxBodyBytes);
            break;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError(Kind::tooLarge, {}, 0, transfer.request.maxBodyBytes);
        default:
            break;
    }
    return curl_support::transportError(code);
}

// CURLE_OK only says that the exchange completed, so the status still decides: 404 becomes an
// httpStatus failure, while an unfollowed 302 is a success. The response is moved out, so this may
// run once per transfer.
dispatch::Outcome<HttpResponse> outcomeOf(Transfer& transfer, CURLcode code) {
    if (code != CURLE_OK) return failure(errorFor(transfer, code));
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return failure(HttpError(Kind::httpStatus, {}, status));
    transfer.response.status = status;
    char* effective = nullptr;
    // The returned pointer belongs to the easy handle, so it has to be read before the Transfer is
    // destroyed.
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) transfer.response.effectiveURL = effective;
    return dispatch::Outcome<HttpResponse>::success(std::move(transfer.response));
}

}  // namespace

// The mutex covers incoming and stopping. Other threads touch the multi handle only through
// curl_multi_wakeup, the one multi call libcurl allows while another thread is using the handle.
struct HttpClient::Worker {
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    CURLM* multi = nullptr;
    // Keyed by easy handle because that is how libcurl names a finished transfer.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    std::thread thread;

    Worker() {
        initialiseCurlOnce();
        multi = curl_multi_init();
        if (!multi) {
            std::fprintf(stderr, "HttpClient: libcurl cannot create a multi handle\n");
            std::abort();
        }
        // Started last, since loop uses the multi handle and the other members at once.
        thread = std::thread([this] { loop(); });
    }

    // The order matters: set the flag, wake the poll so it is seen at once, join while the loop
    // cancels what is left, and only then free the multi handle, which by now holds no easy
    // handles.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        // A wakeup sent while the worker is not polling makes its next poll return at once, so a
        // transfer queued between the swap and the poll is not left waiting.
        curl_multi_wakeup(multi);
    }

    void loop() {
        while (true) {
            std::vector<std::unique_ptr<Transfer>> added;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                // Takes the whole batch under the lock, so that libcurl and the deliveries run
                // without it and submit is never held up by them.
                added.swap(incoming);
                stop = stopping;
            }
            if (stop) {
                for (auto& transfer : added) transfer->deliver(failure(HttpError(Kind::cancelled)));
                // finish erases the entry it is given, so the first one is looked up afresh each
                // time.
                while (!active.empty())
                    finish(active.begin()->first, failure(HttpError(Kind::cancelled)));
                return;
            }
            for (auto& transfer : added) start(std::move(transfer));
            dropCancelled();
            int running = 0;
            curl_multi_perform(multi, &running);
            collectFinished();
            // Returns early on socket activity or a wakeup. With transfers active the wait is at
            // most 50 ms, which bounds how long a cancelled token goes unnoticed here.
            curl_multi_poll(multi, nullptr, 0,
                            active.empty() ? kIdleWaitMilliseconds : kCancelCheckMilliseconds,
                            nullptr);
        }
    }

    // On either early return the Transfer dies here without having joined the multi handle, so no
    // request is sent.
    void start(std::unique_ptr<Transfer> transfer) {
        transfer->easy = curl_easy_init();
        if (!transfer->easy || !configure(*transfer)) {
            transfer->deliver(failure(HttpError(Kind::failed, "the request cannot be set up")));
            return;
        }
        if (transfer->cancel.isCancelled()) {
            transfer->deliver(failure(HttpError(Kind::cancelled)));
            return;
        }
        CURL* easy = transfer->easy;
        curl_multi_add_handle(multi, easy);
        active.emplace(easy, std::move(transfer));
    }

    // A transfer that is waiting on a silent server gets no progress calls
    // of its own soon enough, so tokens are also checked here.
    void dropCancelled() {
        // Collected first because finish erases from active, which would invalidate the iterator
        // of a loop running over it.
        std::vector<CURL*> cancelled;
        for (const auto& [easy, transfer] : active) {
            if (transfer->cancel.isCancelled()) cancelled.push_back(easy);
        }
        for (CURL* easy : cancelled) finish(easy, failure(HttpError(Kind::cancelled)));
    }

    void collectFinished() {
        int remaining = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Both values are copied out because the message is no longer valid once finish
            // removes the handle from the multi handle.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = active.find(easy);
            if (found == active.end()) continue;
            finish(easy, outcomeOf(*found->second, code));
        }
    }

    // The handle must be in active, as the lookup is not checked. Ownership moves to a local, so
    // the Transfer outlives its map entry; the handle leaves the multi handle before the delivery,
    // and the destructor frees it on return.
    void finish(CURL* easy, dispatch::Outcome<HttpResponse> outcome) {
        const auto found = active.find(easy);
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        active.erase(found);
        curl_multi_remove_handle(multi, easy);
        transfer->deliver(std::move(outcome));
    }
};

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {}

// Defined here, where Worker is a complete type, as unique_ptr needs that to delete it.
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    // Never destroyed: fetches still running at exit must not race the
    // destruction of the main queue they post to.
    static HttpClient* const client = new HttpClient();
    return *client;
}

void HttpClient::fetch(HttpRequest request, Completion done) {
    fetch(std::move(request), std::move(done), FetchOptions());
}

void HttpClient::fetch(HttpRequest request, Completion done, FetchOptions options) {
    dispatch::SerialQueue* queue = options.queue;
    Post post = [queue](std::function<void()> task) {
        if (queue) {
            queue->async(std::move(task));
        } else {
            dispatch::MainQueue::post(std::move(task));
        }
    };
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->cancel = options.cancel;
    // The outcome sits behind a shared_ptr because a std::function must be copyable; copying the
    // task then copies a pointer, not the body. The worker only posts, so a slow completion does
    // not hold up other transfers.
    transfer->deliver = [post, done = std::move(done)](dispatch::Outcome<HttpResponse> outcome) {
        auto shared = std::make_shared<dispatch::Outcome<HttpResponse>>(std::move(outcome));
        post([done, shared] { done(std::move(*shared)); });
    };
    if (options.progress) {
        // Uses the same queue as the completion, so notices posted earlier also run earlier.
        transfer->progress = [post, progress = std::move(options.progress)](
                                 std::uint64_t received, std::optional<std::uint64_t> total) {
            post([progress, received, total] { progress(received, total); });
        };
    }
    worker_->submit(std::move(transfer));
}

HttpResponse HttpClient::fetchAndWait(HttpRequest request, dispatch::CancelToken cancel) {
    // Waiting here would block the thread that has to run the main queue.
    if (dispatch::MainQueue::isMainThread()) {
        std::fprintf(stderr, "HttpClient::fetchAndWait called on the main thread\n");
        std::abort();
    }
    // Shared because std::promise can only be moved, while the std::function that captures it must
    // be copyable.
    auto result = std::make_shared<std::promise<dispatch::Outcome<HttpResponse>>>();
    std::future<dispatch::Outcome<HttpResponse>> future = result->get_future();
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->cancel = std::move(cancel);
    // Delivered on the worker itself: the waiting thread owns no queue.
    transfer->deliver = [result](dispatch::Outcome<HttpResponse> outcome) {
        result->set_value(std::move(outcome));
    };
    worker_->submit(std::move(transfer));
    // libcurl ends the transfer at the request's timeout, so this wait is
    // bounded by it.
    return future.get().value();
}

}  // namespace mirl::platform::http
