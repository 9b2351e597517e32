#pragma once

#include <string>
#include <string_view>

namespace mirl::URLCharacterSet {

// Characters a URL query may hold unescaped.
bool isQueryAllowed(unsigned char c);
// Characters a URL path may hold unescaped.
bool isPathAllowed(unsigned char c);
// The union of the characters a URL's host, user, password, path, query and
// fragment may hold, plus "%" (so existing escapes are kept).
bool isURLAllowed(unsigned char c);

// Every byte outside the set written as "%XX" (upper-case hexadecimal).
std::string percentEncode(std::string_view text, bool (*allowed)(unsigned char));

}  // namespace mirl::URLCharacterSet
