#include "welcome-privacy-history/media_url.h"

namespace mirl::media_url {
namespace {

bool isUnreservedInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '/':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
            return true;
        default:
            return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Where the scheme ends (the index of its ":"), or npos without one.
std::size_t schemeEnd(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ':') return i > 0 ? i : std::string_view::npos;
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string fileURL(std::string_view absolutePath) {
    static const char* const digits = "0123456789ABCDEF";
    std::string result = "file://";
    for (unsigned char c : absolutePath) {
        if (isUnreservedInPath(c)) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 0xF];
        }
    }
    return result;
}

std::string normalized(std::string_view urlOrPath) {
    if (!urlOrPath.empty() && urlOrPath.front() == '/') return fileURL(urlOrPath);
    return std::string(urlOrPath);
}

std::string path(std::string_view url) {
    std::string_view rest = url;
    std::size_t colon = schemeEnd(url);
    if (colon != std::string_view::npos) rest = url.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        std::size_t slash = rest.find_first_of("/?#", 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    std::string decoded = percentDecoded(rest);
    while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
    return decoded;
}

std::string lastPathComponent(std::string_view url) {
    std::string full = path(url);
    if (full.empty() || full == "/") return full;
    std::size_t slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace mirl::media_url
