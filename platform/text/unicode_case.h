#pragma once

// Case mapping and the white-space class of UTF-8 text (grapheme counts are
// in unicode_properties.h).
// Thread-safe, stateless. Ill-formed bytes are kept as they are.

#include <cstddef>
#include <string>
#include <string_view>

namespace mirl::platform::text {

// Upper- and lower-cased code point by code point (simple case mapping).
std::string toUppercase(std::string_view utf8);
std::string toLowercase(std::string_view utf8);

// True when the first code point is an upper- or title-case letter.
bool beginsWithUppercaseLetter(std::string_view utf8);

// Space, tab and every other Unicode space separator (category Zs); line
// breaks are not white space here.
bool isWhitespace(char32_t codePoint);

// The text without white space at both ends.
std::string trimmingWhitespace(std::string_view utf8);

}  // namespace mirl::platform::text
