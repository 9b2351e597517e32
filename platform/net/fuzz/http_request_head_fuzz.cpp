// Fuzz entry for the request heads the loopback proxy reads from a local
// client: a head the parser takes has a token for a method, a target and a
// version without blanks or control characters, headers whose names are
// tokens and whose values carry no line break, and written out again it
// reads back the same.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/http_request_head.h"
#include "platform/testing/fuzz_require.h"

namespace {

using mirl::fuzz::require;
using mirl::platform::net::HttpRequestHead;

bool hasControlOrBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string written(const HttpRequestHead& head) {
    std::string text = head.method + " " + head.target + " " + head.version + "\r\n";
    for (const auto& [name, value] : head.headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto head = HttpRequestHead::parse(text);
    if (!head) return 0;
    require(!head->method.empty() && !hasControlOrBlank(head->method), "the method is a token");
    require(!head->target.empty() && !hasControlOrBlank(head->target),
            "the target has no blank or control character");
    require(head->version == "HTTP/1.0" || head->version == "HTTP/1.1",
            "the version is HTTP/1.0 or HTTP/1.1");
    for (const auto& [name, value] : head->headers) {
        require(!name.empty() && !hasControlOrBlank(name), "a header name is a token");
        require(!hasLineBreak(value), "a header value has no line break");
        require(head->header(name).has_value(), "a header is found by its name");
    }
    const auto again = HttpRequestHead::parse(written(*head));
    require(again.has_value(), "a head written out again parses");
    require(again->method == head->method && again->target == head->target &&
                again->version == head->version && again->headers == head->headers,
            "to the same head");
    return 0;
}
