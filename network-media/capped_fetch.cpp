#include "network-media/capped_fetch.h"

#include <algorithm>
#include <charconv>

#include "platform/http/http_stream.h"

namespace mirl {

namespace {

// Room made at once for an announced length; a body announced larger than
// this grows as it arrives, so a false length cannot claim much memory.
constexpr std::size_t kLargestReservation = 64 * 1024 * 1024;

std::size_t announcedLength(const platform::http::HttpResponse& head) {
    const auto value = head.header("Content-Length");
    if (!value) return 0;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    return error == std::errc() && end == value->data() + value->size() ? length : 0;
}

}  // namespace

bool fetchCappedInto(std::string& body, const platform::http::HttpRequest& request, std::size_t cap,
                     const platform::dispatch::CancelToken& cancel,
                     platform::http::HttpResponse& head) {
    body.clear();
    bool overCap = false;
    platform::http::HttpStream::Handlers handlers;
    handlers.onHead = [&](const platform::http::HttpResponse& response) {
        // Whole segments arrive in pieces: taking their room at once saves
        // growing (and copying) the buffer on the way.
        body.reserve(std::min({announcedLength(response), cap, kLargestReservation}));
        return true;
    };
    handlers.onData = [&](std::string_view bytes) {
        if (body.size() + bytes.size() > cap) {
            overCap = true;
            return false;
        }
        body += bytes;
        return true;
    };
    try {
        head = platform::http::HttpStream::run(request, handlers, cancel);
    } catch (const platform::http::HttpError&) {
        if (overCap && !cancel.isCancelled()) return false;
        throw;
    }
    return true;
}

std::optional<std::string> fetchCapped(const platform::http::HttpRequest& request, std::size_t cap,
                                       const platform::dispatch::CancelToken& cancel,
                                       platform::http::HttpResponse& head) {
    std::string body;
    if (!fetchCappedInto(body, request, cap, cancel, head)) return std::nullopt;
    return body;
}

}  // namespace mirl
