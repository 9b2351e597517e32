#include "platform/net/http_request_head.h"

#include <algorithm>
#include <cctype>

namespace mirl::platform::net {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

const char* reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        case 421:
            return "Misdirected Request";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

std::optional<HttpRequestHead> HttpRequestHead::parse(std::string_view text) {
    if (!text.ends_with("\r\n\r\n")) return std::nullopt;
    text.remove_suffix(2);
    HttpRequestHead head;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        if (line.find('\n') != std::string_view::npos ||
            line.find('\r') != std::string_view::npos) {
            return std::nullopt;
        }
        if (first) {
            first = false;
            const auto space = line.find(' ');
            const auto second = line.find(' ', space + 1);
            if (space == std::string_view::npos || second == std::string_view::npos) {
                return std::nullopt;
            }
            head.method = line.substr(0, space);
            head.target = line.substr(space + 1, second - space - 1);
            head.version = line.substr(second + 1);
            if (!isToken(head.method) || head.target.empty() || hasControl(head.target) ||
                head.target.find('\t') != std::string::npos ||
                (head.version != "HTTP/1.0" && head.version != "HTTP/1.1")) {
                return std::nullopt;
            }
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const auto name = line.substr(0, colon);
        const auto value = trimmed(line.substr(colon + 1));
        if (!isToken(name) || hasControl(value)) return std::nullopt;
        head.headers.emplace_back(name, value);
    }
    if (first) return std::nullopt;
    return head;
}

std::optional<std::string> HttpRequestHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameLetters(key, name)) return value;
    }
    return std::nullopt;
}

std::string responseHead(int status,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonFor(status) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

}  // namespace mirl::platform::net
