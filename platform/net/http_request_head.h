#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirl::platform::net {

// The request line and headers of one HTTP/1.x request, as a server reads
// them. Header names keep their spelling; lookups ignore letter case.
struct HttpRequestHead {
    std::string method;
    // As sent: the path with its query.
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;

    // None for text that is not a well-formed request head (a bare line
    // feed, a header line without a colon, a control character in a value).
    static std::optional<HttpRequestHead> parse(std::string_view text);

    std::optional<std::string> header(std::string_view name) const;
};

// "HTTP/1.1 <status> <reason>\r\n" and the headers, ending with the blank line.
std::string responseHead(int status,
                         const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace mirl::platform::net
