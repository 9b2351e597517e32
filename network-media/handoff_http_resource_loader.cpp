/*
 * Answers the media layer's loading requests by fetching the target over HTTP with the page's
 * headers. An accepted request runs on a worker, where process() lets the request table call
 * fetchContentInformation for length and type and fetchData for bytes. Both end an exchange early
 * by returning false from a handler, and then have to tell that planned end from a real
 * cancellation. One cancel token is shared by all transfers. Received bytes are counted under
 * speedMutex_ into one-second periods, which downloadSpeed() reads.
 */
#include "network-media/handoff_http_resource_loader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "encrypted-media/cancellation_error.h"
#include "foundation/url.h"
#include "platform/http/http_error.h"
#include "platform/http/http_stream.h"

namespace mirl {

namespace {

using platform::http::HttpError;
using platform::http::HttpRequest;
using platform::http::HttpResponse;
using platform::http::HttpStream;
using platform::media::ResourceLoadingRequest;

constexpr auto kMeasuringPeriod = std::chrono::seconds(1);

// Leaves the range unset; each caller adds its own.
HttpRequest upstreamRequest(const std::string& target,
                            const HandoffHTTPResourceLoader::Headers& headers) {
    HttpRequest request;
    request.url = target;
    for (const auto& [name, value] : headers) request.headers.emplace_back(name, value);
    return request;
}

// Accepts text only if all of it is a non-negative number that fits. "12345" gives 12345, while
// "", "12a", "-5" and an overflowing number all give -1, the value for an unknown length.
std::int64_t parsedLength(std::string_view text) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= 0 ? value : -1;
}

// The total of "bytes 0-0/12345"; -1 when the server does not say.
std::int64_t totalOfContentRange(const std::string& value) {
    const auto slash = value.rfind('/');
    return slash == std::string::npos ? -1
                                      : parsedLength(std::string_view(value).substr(slash + 1));
}

// Statuses below 400 pass, so callers still have to tell 206 from 200 themselves.
void throwForStatus(const HttpResponse& head) {
    if (head.status >= 400) throw HttpError(HttpError::Kind::httpStatus, {}, head.status);
}

}  // namespace

// periodStart_ reads the clock through clock_, which works because clock_ is declared before it in
// the class. The clock must not be null.
HandoffHTTPResourceLoader::HandoffHTTPResourceLoader(
    std::string targetURL, Headers headers, std::shared_ptr<const platform::dispatch::Clock> clock)
    : target_(std::move(targetURL)),
      headers_(std::move(headers)),
      clock_(std::move(clock)),
      routeID_(LoadingRequestTable::makeRouteID()),
      periodStart_(clock_->now()) {}

// The extension comes from the target in lower case, so "/a/Movie.MP4" gives "media.mp4". An empty
// one, one over 15 characters, or one with anything but ASCII letters and digits becomes "bin", as
// does a target that does not parse. The route ID keeps the URLs of different loaders apart.
std::string HandoffHTTPResourceLoader::assetURL() const {
    std::string extension = "bin";
    if (const auto url = URL::parse(target_)) {
        auto own = url->pathExtension();
        // The character goes through unsigned char because std::tolower is undefined for negative
        // values.
        std::transform(own.begin(), own.end(), own.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool urlSafe =
            !own.empty() && own.size() <= 15 && std::all_of(own.begin(), own.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
            });
        if (urlSafe) extension = own;
    }
    return std::string(scheme) + "://asset/" + routeID_ + "/media." + extension;
}

// Hands over a weak pointer, so the asset does not own the loader. It is empty unless the loader
// is already held by a shared_ptr.
std::shared_ptr<platform::media::Asset> HandoffHTTPResourceLoader::makeAsset(
    platform::media::AssetOptions options) {
    return platform::media::Asset::makeWithResourceLoader(assetURL(), std::move(options),
                                                          weak_from_this());
}

void HandoffHTTPResourceLoader::cancelAllRequests() {
    // The transfers then end with a cancellation the requests are finished
    // with; the table itself stays open so none is left unanswered.
    cancel_.cancel();
}

bool HandoffHTTPResourceLoader::shouldWaitForLoadingOfRequestedResource(
    std::shared_ptr<ResourceLoadingRequest> request) {
    // The token stays cancelled, so a loader that was told to stop refuses each later request
    // here.
    if (cancel_.isCancelled()) return false;
    // The worker receives the loader as an argument instead of capturing it, and the table is
    // given just a weak pointer to it.
    return requests_.acceptOnWorker(
        request, weak_from_this(),
        [](HandoffHTTPResourceLoader& self, const Context& context) { self.process(context); });
}

void HandoffHTTPResourceLoader::didCancelLoadingRequest(
    std::shared_ptr<ResourceLoadingRequest> request) {
    requests_.withdraw(request);
}

void HandoffHTTPResourceLoader::process(const Context& context) {
    requests_.process(
        context, [&] { return fetchContentInformation(context); },
        [&](const LoadingRequestTable::DataRequest& data) { fetchData(data, context); });
}

LoadingRequestTable::ContentInformation HandoffHTTPResourceLoader::fetchContentInformation(
    const Context& context) {
    // One byte asked for tells both the length and whether ranges work,
    // which a HEAD answer often does not.
    auto request = upstreamRequest(target_, headers_);
    request.range = platform::http::ByteRange{0, 0};
    HttpResponse head;
    HttpStream::Handlers handlers;
    // Copies the head and stops the exchange before any body is read. This matters when a server
    // ignores the range and starts sending the whole file.
    handlers.onHead = [&](const HttpResponse& response) {
        head = response;
        return false;
    };
    try {
        HttpStream::run(request, handlers, cancel_);
    } catch (const HttpError& error) {
        // Ending the exchange after the head is how it was meant to end.
        if (error.kind() != HttpError::Kind::cancelled || head.status == 0) throw;
    }
    // Status is judged after the exchange, not in the handler, so the request's own state is
    // looked at first.
    requests_.ensureActive(*context);
    throwForStatus(head);
    LoadingRequestTable::ContentInformation information;
    // With 206, Content-Length would describe the single byte asked for, so the total has to come
    // from Content-Range. For other statuses Content-Length covers the whole body, and range
    // support keeps its default.
    if (head.status == 206) {
        information.byteRangeAccessSupported = true;
        information.contentLength = totalOfContentRange(head.header("Content-Range").value_or(""));
    } else {
        information.contentLength = parsedLength(head.header("Content-Length").value_or(""));
    }
    information.entireLengthAvailableOnDemand = false;
    information.contentType = LoadingRequestTable::resolvedContentType(
        head.header("Content-Type").value_or(LoadingRequestTable::genericDataType),
        context->request()->allowedContentTypes());
    return information;
}

void HandoffHTTPResourceLoader::fetchData(const LoadingRequestTable::DataRequest& data,
                                          const Context& context) {
    const auto& loading = context->request();
    auto request = upstreamRequest(target_, headers_);
    const auto start = static_cast<std::uint64_t>(std::max<std::int64_t>(data.requestedOffset, 0));
    // No value means "to the end of the resource", which differs from a value of 0, meaning
    // nothing is wanted.
    std::optional<std::uint64_t> wanted;
    if (!data.requestsAllDataToEndOfResource)
        wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(data.requestedLength, 0));
    // Must come before the range is built: with start 0 and length 0, the last position would wrap
    // around below zero.
    if (wanted == 0u) return;
    request.range = platform::http::ByteRange{start, std::nullopt};
    // The last position is inclusive. Offset 100 and length 50 ask for 100 to 149.
    if (wanted) request.range->last = start + *wanted - 1;
    std::uint64_t skip = 0;
    bool satisfied = false;
    HttpStream::Handlers handlers;
    handlers.onHead = [&](const HttpResponse& head) {
        throwForStatus(head);
        // A server that ignores the range sends everything from the start.
        if (head.status == 200) skip = start;
        return true;
    };
    handlers.onData = [&](std::string_view bytes) {
        if (!context->isActive()) return false;
        // Counted before trimming, so bytes dropped below still count towards the speed.
        count(static_cast<std::int64_t>(bytes.size()));
        // Trims both ends of the chunk. With start 500, 1000 bytes wanted and a 200 answer, a
        // first chunk of 800 bytes loses 500, delivers 300 and leaves 700 wanted.
        const auto dropped = std::min<std::uint64_t>(skip, bytes.size());
        skip -= dropped;
        bytes.remove_prefix(dropped);
        if (wanted) bytes = bytes.substr(0, std::min<std::uint64_t>(bytes.size(), *wanted));
        if (!bytes.empty())
            loading->respond(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (wanted) {
            *wanted -= bytes.size();
            // Returning false once nothing more is wanted ends the transfer, which the catch below
            // then sees as a cancellation. An open-ended request never sets this and runs until
            // the server finishes.
            satisfied = *wanted == 0;
        }
        return !satisfied;
    };
    try {
        HttpStream::run(request, handlers, cancel_);
    } catch (const HttpError& error) {
        if (error.kind() != HttpError::Kind::cancelled) throw;
        // Checked first, because a request that already has all its bytes has succeeded however
        // the exchange ended.
        if (satisfied) return;
        // A request the layer withdrew must not hear from us again.
        if (!context->isActive()) throw CancellationError();
        throw;
    }
}

void HandoffHTTPResourceLoader::count(std::int64_t bytes) {
    std::lock_guard lock(speedMutex_);
    // Closes any finished period first, so these bytes are not added to an earlier one.
    rollPeriod();
    periodBytes_ += bytes;
}

std::int64_t HandoffHTTPResourceLoader::downloadSpeed() const {
    std::lock_guard lock(speedMutex_);
    // Rolling here as well lets the speed fall to 0 when no more bytes arrive to trigger it.
    rollPeriod();
    return lastPeriodBytes_;
}

void HandoffHTTPResourceLoader::rollPeriod() const {
    const auto elapsed = clock_->now() - periodStart_;
    if (elapsed < kMeasuringPeriod) return;
    // A gap of more than one period means the last whole one had nothing.
    lastPeriodBytes_ = elapsed < 2 * kMeasuringPeriod ? periodBytes_ : 0;
    periodBytes_ = 0;
    // Advances by whole periods and keeps the remainder. After 2.5 seconds the start moves by 2,
    // so the new period is already half a second old.
    periodStart_ += elapsed / kMeasuringPeriod * kMeasuringPeriod;
}

}  // namespace mirl
