/*
 * Looks a response header up by name, scanning the list in stored order and returning a copy of
 * the first match's value.
 */
#include "platform/http/http_response.h"

#include <algorithm>
#include <cctype>

namespace mirl::platform::http {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower needs a value in unsigned char range, and a plain char may be negative.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

}  // namespace mirl::platform::http
