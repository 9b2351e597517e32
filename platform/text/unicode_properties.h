#pragma once

// Character properties of UTF-8 text: user-perceived characters, general
// categories and simple lower-casing. Thread-safe, stateless.

#include <cstddef>
#include <string_view>
#include <vector>

namespace mirl::platform::text {

// One Unicode scalar decoded from the front of the text: its value and byte
// length. An ill-formed byte gives U+FFFD with length 1.
struct Scalar {
    char32_t value;
    std::size_t length;
};
Scalar firstScalar(std::string_view utf8);

// The grapheme clusters (user-perceived characters) of the text, as views
// into it, by the extended grapheme cluster rules. An ill-formed byte is a
// cluster of its own.
std::vector<std::string_view> graphemeClusters(std::string_view utf8);

// The number of grapheme clusters of the text.
std::size_t graphemeCount(std::string_view utf8);

// General category Nd: a decimal digit of any script.
bool isDecimalDigit(char32_t scalar);

// General category Nd, Nl or No: a character with a numeric value.
bool isNumeric(char32_t scalar);

// The simple lower-case mapping of a scalar (itself when it has none).
char32_t toLower(char32_t scalar);

}  // namespace mirl::platform::text
