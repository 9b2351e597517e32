/*
 * Small text helpers that work on UTF-8 bytes directly, without a locale-aware library. `trimmed`
 * steps over whole scalars through `scalarAt`, so a multi-byte space is removed entirely or not at
 * all. Malformed input raises no error.
 */
#include "live-captions/live_caption_text.h"

#include <cctype>
#include <cstdio>

#include "foundation/string_extensions.h"

namespace mirl::live_caption_text {

namespace {

bool isBlankScalar(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The scalar starting at `at` and its byte length; a malformed byte is one
// scalar of its own that is never blank.
std::pair<char32_t, std::size_t> scalarAt(std::string_view text, std::size_t at) {
    // The high bits of the lead byte give the length. The bytes E3 80 80 start with 1110, so the
    // length is 3; the lead keeps its low four bits, 3, and two shifts by six give 0x3000, a
    // blank.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 1;
    // A stray continuation byte or a sequence cut off by the end of the text takes this exit, so
    // no read goes past the view.
    if (length == 1 || at + length > text.size()) return {lead < 0x80 ? lead : 0xFFFD, 1};
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {value, length};
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string trimmed(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size()) {
        const auto [scalar, length] = scalarAt(text, first);
        if (!isBlankScalar(scalar)) break;
        first += length;
    }
    std::size_t end = text.size();
    while (end > first) {
        // Steps back over continuation bytes to the lead of the last scalar, but not before
        // `first`.
        std::size_t start = end - 1;
        while (start > first && isContinuation(text[start])) --start;
        const auto [scalar, length] = scalarAt(text, start);
        // The scalar must reach exactly to `end`. In "a\x80" the walk back lands on "a", whose
        // length 1 does not reach 2, so trimming stops and the stray byte stays.
        if (start + length != end || !isBlankScalar(scalar)) break;
        end = start;
    }
    return std::string(text.substr(first, end - first));
}

std::string uppercased(std::string text) {
    // The cast matters because `toupper` is undefined for a negative `char` other than EOF.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += isContinuation(c) ? 0 : 1;
    return count;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace mirl::live_caption_text
