#include "platform/http/http_stream.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/curl_handle_pool.h"
#include "platform/http/curl_support.h"

namespace mirl::platform::http {

namespace {

using Kind = HttpError::Kind;

using curl_support::kAllowedProtocols;
using curl_support::trimmed;

struct Exchange {
    const HttpStream::Handlers& handlers;
    const dispatch::CancelToken& cancel;
    HttpResponse head;
    bool headDelivered = false;
    bool redirecting = false;
    bool stoppedByHandler = false;
    bool followRedirects = true;
    bool loginGiven = false;
};

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Hands the final head over once; false when the consumer said stop.
bool deliverHead(Exchange& exchange) {
    if (exchange.headDelivered) return true;
    exchange.headDelivered = true;
    if (exchange.handlers.onHead && !exchange.handlers.onHead(exchange.head)) {
        exchange.stoppedByHandler = true;
        return false;
    }
    return true;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        exchange.head.headers.clear();
        const auto space = line.find(' ');
        exchange.head.status =
            space == std::string_view::npos
                ? 0
                : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        return length;
    }
    if (trimmed(line).empty()) {
        // The end of one response head; 1xx heads are followed by another.
        if (exchange.head.status < 200) return length;
        if (exchange.followRedirects && isRedirect(exchange.head.status) &&
            exchange.head.header("Location")) {
            exchange.redirecting = true;
            return length;
        }
        // A 401 that libcurl answers with the login it was given is followed
        // by another head, and its body is never written: such a head is
        // final only once its body starts or the exchange ends.
        if (exchange.head.status == 401 && exchange.loginGiven) return length;
        return deliverHead(exchange) ? length : 0;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        exchange.head.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                           std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
}

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::size_t length = size * count;
    if (exchange.redirecting) return length;  // a redirect's own body is dropped
    if (!deliverHead(exchange)) return 0;
    if (exchange.handlers.onData && !exchange.handlers.onData({data, length})) {
        exchange.stoppedByHandler = true;
        return 0;
    }
    return length;
}

int checkCancel(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(context)->cancel.isCancelled() ? 1 : 0;
}

HttpError errorFor(const Exchange& exchange, CURLcode code) {
    if (exchange.cancel.isCancelled() || exchange.stoppedByHandler ||
        code == CURLE_ABORTED_BY_CALLBACK) {
        return HttpError(Kind::cancelled);
    }
    return curl_support::transportError(code);
}

struct HeaderList {
    curl_slist* lines = nullptr;
    ~HeaderList() {
        if (lines) curl_slist_free_all(lines);
    }
};

// Sets a hop's options and remembers the first one libcurl refuses, so the
// failure says which.
class Options {
  public:
    explicit Options(CURL* easy) : easy_(easy) {}

    template <typename Value>
    void set(CURLoption option, Value value) {
        if (refused_.empty() && curl_easy_setopt(easy_, option, value) != CURLE_OK) {
            const curl_easyoption* known = curl_easy_option_by_id(option);
            refused_ = known ? "CURLOPT_" + std::string(known->name)
                             : "option " + std::to_string(static_cast<int>(option));
        }
    }
    void require(bool accepted, const char* what) {
        if (refused_.empty() && !accepted) refused_ = what;
    }
    // A libcurl too old for the protocol restriction must not load any scheme.
    void throwIfRefused() const {
        if (!refused_.empty())
            throw HttpError(Kind::failed, "transfer option " + refused_ + " refused");
    }

  private:
    CURL* easy_;
    std::string refused_;
};

void configure(CURL* easy, const std::string& url, const HttpRequest& request, curl_slist* headers,
               const std::string& range, std::optional<std::chrono::milliseconds> timeLeft,
               Exchange& exchange) {
    Options options(easy);
    const long seconds = std::max<long>(1, static_cast<long>(request.timeout.count() / 1000));
    options.set(CURLOPT_URL, url.c_str());
    options.set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    options.set(CURLOPT_NOSIGNAL, 1L);
    const std::string withoutProxy = curl_support::hostsWithoutProxy();
    options.set(CURLOPT_NOPROXY, withoutProxy.c_str());
    // Large bodies arrive in fewer, larger pieces: fewer writes downstream.
    options.set(CURLOPT_BUFFERSIZE, 512L * 1024);
    options.set(CURLOPT_FOLLOWLOCATION, 0L);
    // Each hop is asked for on its own, so each gets its own origin's login.
    options.require(curl_support::setStoredLogin(easy, url, &exchange.loginGiven),
                    "for the stored login");
    options.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // A body that stops arriving for the timeout fails the transfer.
    options.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    options.set(CURLOPT_LOW_SPEED_TIME, seconds);
    if (timeLeft) options.set(CURLOPT_TIMEOUT_MS, std::max<long>(1, timeLeft->count()));
    if (request.method == HttpMethod::head) options.set(CURLOPT_NOBODY, 1L);
    if (request.method == HttpMethod::post) {
        options.set(CURLOPT_POST, 1L);
        options.set(CURLOPT_POSTFIELDS, request.body.data());
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (request.range) options.set(CURLOPT_RANGE, range.c_str());
    if (headers) options.set(CURLOPT_HTTPHEADER, headers);
    options.set(CURLOPT_HEADERFUNCTION, &receiveHeader);
    options.set(CURLOPT_HEADERDATA, &exchange);
    options.set(CURLOPT_WRITEFUNCTION, &receiveBody);
    options.set(CURLOPT_WRITEDATA, &exchange);
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, &checkCancel);
    options.set(CURLOPT_XFERINFODATA, &exchange);
    options.throwIfRefused();
}

// One request without following redirects, to `url` of `origin`, within
// `timeLeft` when given; the absolute target of a redirect when one was met.
std::optional<std::string> perform(const std::string& url, const std::string& origin,
                                   const HttpRequest& request, bool withHeaders,
                                   std::optional<std::chrono::milliseconds> timeLeft,
                                   Exchange& exchange) {
    HeaderList headers;
    // A post goes out whole at once: no "Expect: 100-continue" round trip.
    if (request.method == HttpMethod::post) headers.lines = curl_slist_append(nullptr, "Expect:");
    if (withHeaders) {
        if (!curl_support::appendHeaders(headers.lines, request.headers)) {
            throw HttpError(Kind::failed, "out of memory");
        }
    }
    const std::string range =
        request.range ? curl_support::rangeText(*request.range) : std::string();
    for (bool fresh = false;; fresh = true) {
        // Declared after the list, so the handle is reset before the list goes.
        auto handle = CurlHandlePool::shared().acquire(origin, fresh);
        CURL* easy = handle.get();
        if (!easy) throw HttpError(Kind::failed, "no transfer handle");
        try {
            configure(easy, url, request, headers.lines, range, timeLeft, exchange);
        } catch (const HttpError&) {
            // A kept handle may carry what its last transfer left behind; a
            // new one is the test of whether libcurl takes the options at all.
            handle.discard();
            if (fresh || !handle.reused()) throw;
            continue;
        }
        exchange.redirecting = false;
        const CURLcode code = curl_easy_perform(easy);
        if (code != CURLE_OK) {
            handle.discard();
            throw errorFor(exchange, code);
        }
        if (exchange.cancel.isCancelled()) throw HttpError(Kind::cancelled);
        long opened = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
        exchange.head.reusedConnection = opened == 0;
        // A response with no body still has its head delivered once.
        if (!exchange.redirecting && !deliverHead(exchange)) throw HttpError(Kind::cancelled);
        if (!exchange.redirecting) return std::nullopt;
        char* target = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target);
        if (!target) throw HttpError(Kind::failed, "redirect without a target");
        return std::string(target);
    }
}

// scheme, host and port of an http(s) URL; none for any other URL.
std::optional<std::string> originOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string origin;
    for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        const auto flags = part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0u;
        if (curl_url_get(handle.get(), part, &text, flags) != CURLUE_OK) return std::nullopt;
        origin += std::string(text) + "|";
        curl_free(text);
    }
    if (!origin.starts_with("http|") && !origin.starts_with("https|")) return std::nullopt;
    for (auto& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

}  // namespace

HttpResponse HttpStream::run(const HttpRequest& request, const Handlers& handlers,
                             const dispatch::CancelToken& cancel) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const auto firstOrigin = originOf(request.url);
    if (!firstOrigin) throw HttpError(Kind::refusedScheme);
    Exchange exchange{handlers, cancel, {}};
    exchange.followRedirects = request.followRedirects;
    std::string current = request.url;
    using Clock = std::chrono::steady_clock;
    const auto ends = request.deadline
                          ? std::optional<Clock::time_point>(Clock::now() + *request.deadline)
                          : std::nullopt;
    for (long redirects = 0;; ++redirects) {
        std::optional<std::chrono::milliseconds> timeLeft;
        if (ends) {
            timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(*ends - Clock::now());
            if (timeLeft->count() <= 0) throw HttpError(Kind::timedOut);
        }
        const auto origin = originOf(current);
        const auto next =
            perform(current, *origin, request, origin == firstOrigin, timeLeft, exchange);
        if (!next) break;
        if (redirects >= request.maxRedirects) throw HttpError(Kind::tooManyRedirects);
        if (!originOf(*next)) throw HttpError(Kind::refusedScheme);
        current = *next;
    }
    exchange.head.effectiveURL = current;
    return exchange.head;
}

}  // namespace mirl::platform::http
