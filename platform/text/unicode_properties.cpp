/*
 * Decodes single scalars, splits text into grapheme clusters and answers questions about character
 * categories, with utf8proc as the source of Unicode data. firstScalar is the one decoder here:
 * forEachCluster steps through the text with it, and both the list and the count of clusters are
 * built on that walk, so they agree.
 */
#include "platform/text/unicode_properties.h"

#include <utf8proc.h>

namespace mirl::platform::text {

Scalar firstScalar(std::string_view utf8) {
    // Length 0 comes back only for empty text, so a loop that advances by the length of a
    // non-empty rest makes progress.
    if (utf8.empty()) return {0xFFFD, 0};
    if (static_cast<unsigned char>(utf8[0]) < 0x80) {
        return {static_cast<char32_t>(utf8[0]), 1};
    }
    utf8proc_int32_t value = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                         static_cast<utf8proc_ssize_t>(utf8.size()), &value);
    if (length <= 0) return {0xFFFD, 1};
    return {static_cast<char32_t>(value), static_cast<std::size_t>(length)};
}

namespace {

// Calls `visit(begin, end)` for the byte range of each grapheme cluster.
template <typename Visit>
void forEachCluster(std::string_view utf8, Visit&& visit) {
    std::size_t begin = 0;
    std::size_t offset = 0;
    // Carries the context of the break rules from one call to the next, for example to pair up
    // regional indicators. It starts at 0 for each text and must not be reset in between.
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = 0;
    while (offset < utf8.size()) {
        const Scalar scalar = firstScalar(utf8.substr(offset));
        const auto current = static_cast<utf8proc_int32_t>(scalar.value);
        // The first scalar has nothing before it to break from. For "x\r\n" a break at offset 1
        // gives (0, 1); CR and LF stay together.
        if (offset > 0 && utf8proc_grapheme_break_stateful(previous, current, &state)) {
            visit(begin, offset);
            begin = offset;
        }
        previous = current;
        offset += scalar.length;
    }
    // The last cluster has no break after it and is reported here, (1, 3) in that example. Empty
    // text reports nothing.
    if (offset > begin) visit(begin, offset);
}

}  // namespace

std::vector<std::string_view> graphemeClusters(std::string_view utf8) {
    std::vector<std::string_view> clusters;
    // A cluster has at least one byte, so this room is enough for any text.
    clusters.reserve(utf8.size());
    forEachCluster(utf8, [&](std::size_t begin, std::size_t end) {
        clusters.push_back(utf8.substr(begin, end - begin));
    });
    return clusters;
}

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachCluster(utf8, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

bool isDecimalDigit(char32_t scalar) {
    if (scalar < 0x80) return scalar >= '0' && scalar <= '9';
    return utf8proc_category(static_cast<utf8proc_int32_t>(scalar)) == UTF8PROC_CATEGORY_ND;
}

bool isNumeric(char32_t scalar) {
    // ASCII has no letter numbers or other numbers, so its digits settle the answer without a
    // lookup.
    if (scalar < 0x80) return scalar >= '0' && scalar <= '9';
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(scalar));
    return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL ||
           category == UTF8PROC_CATEGORY_NO;
}

char32_t toLower(char32_t scalar) {
    if (scalar < 0x80) return (scalar >= 'A' && scalar <= 'Z') ? scalar - 'A' + 'a' : scalar;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(scalar)));
}

}  // namespace mirl::platform::text
