#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirl::platform::http {

// A completed exchange. After redirects, the status and headers are those of
// the last response.
struct HttpResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // The body as raw bytes (std::string only as the byte container).
    std::string body;
    std::string effectiveURL;
    // Whether the last response came over a connection kept open from an
    // earlier exchange, rather than one opened for it.
    bool reusedConnection = false;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

}  // namespace mirl::platform::http
