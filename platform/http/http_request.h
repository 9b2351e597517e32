#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirl::platform::http {

enum class HttpMethod { get, head, post };

// The bytes first..last of a resource, both included; no `last` means up to
// the end.
struct ByteRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;
};

// What to fetch and the limits of fetching it. Only http and https URLs are
// loaded, also after a redirect.
struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::get;
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as the body of a post, as it is.
    std::string body;
    std::optional<ByteRange> range;
    // For the whole exchange, connecting included (HttpStream: for
    // connecting and for any stall of the body).
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    // HttpStream only: the whole exchange, redirects included, ends by then
    // with HttpError timedOut, however steadily the body trickles in. None:
    // a body of any length may take as long as it keeps arriving.
    std::optional<std::chrono::milliseconds> deadline;
    bool followRedirects = true;
    long maxRedirects = 10;
    // A body longer than this fails the fetch instead of filling memory.
    std::size_t maxBodyBytes = 64 * 1024 * 1024;
};

}  // namespace mirl::platform::http
