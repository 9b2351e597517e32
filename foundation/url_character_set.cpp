#include "foundation/url_character_set.h"

#include <cstring>

namespace mirl::URLCharacterSet {

namespace {
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-._~", c) != nullptr;
}
bool isSubDelimiter(unsigned char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }
}  // namespace

bool isQueryAllowed(unsigned char c) {
    return isUnreserved(c) || isSubDelimiter(c) || (c != 0 && std::strchr(":@/?", c) != nullptr);
}

bool isPathAllowed(unsigned char c) { return isQueryAllowed(c) && c != '?'; }

bool isURLAllowed(unsigned char c) { return isQueryAllowed(c) || c == '[' || c == ']' || c == '%'; }

std::string percentEncode(std::string_view text, bool (*allowed)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (allowed(c)) {
            result.push_back(ch);
        } else {
            result.push_back('%');
            result.push_back(kHex[c >> 4]);
            result.push_back(kHex[c & 0xF]);
        }
    }
    return result;
}

}  // namespace mirl::URLCharacterSet
