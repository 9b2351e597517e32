#include "network-media/capped_fetch.h"

#include "platform/http/http_stream.h"

namespace mirl {

std::optional<std::string> fetchCapped(const platform::http::HttpRequest& request, std::size_t cap,
                                       const platform::dispatch::CancelToken& cancel,
                                       platform::http::HttpResponse& head) {
    std::string body;
    bool overCap = false;
    platform::http::HttpStream::Handlers handlers;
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
        if (overCap && !cancel.isCancelled()) return std::nullopt;
        throw;
    }
    return body;
}

}  // namespace mirl
