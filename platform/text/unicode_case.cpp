/*
 * Maps case, classifies white space and trims UTF-8 text through utf8proc. The functions that take
 * a string share one walk, forEachCodePoint, and differ in what they do with each code point:
 * rebuild the string, look at the first one, or note byte offsets. The walk reports ill-formed
 * bytes instead of dropping them, so its callers can keep them.
 */
#include "platform/text/unicode_case.h"

#include <utf8proc.h>

namespace mirl::platform::text {
namespace {

// Calls `f(start, length, codePoint, wellFormed)` for each code point; an
// ill-formed byte comes as one byte that is not well formed.
template <typename F>
void forEachCodePoint(std::string_view s, F f) {
    std::size_t i = 0;
    while (i < s.size()) {
        utf8proc_int32_t cp = 0;
        auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i);
        utf8proc_ssize_t n =
            utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        if (n <= 0) {
            f(i, std::size_t{1}, char32_t{0xFFFD}, false);
            // utf8proc gives a negative code on an error. Moving on by one byte keeps the loop
            // going forward and lets it pick up the next valid sequence.
            i += 1;
        } else {
            f(i, static_cast<std::size_t>(n), static_cast<char32_t>(cp), true);
            i += static_cast<std::size_t>(n);
        }
    }
}

// Maps one code point to one, so a mapping that needs several letters, such as sharp s to SS,
// cannot come out of it.
template <typename Map>
std::string mapCase(std::string_view s, Map map) {
    std::string result;
    result.reserve(s.size());
    forEachCodePoint(s, [&](std::size_t start, std::size_t length, char32_t c, bool wellFormed) {
        if (!wellFormed) {
            // Appends the source byte, not the U+FFFD passed in `c`.
            result.append(s.substr(start, length));
            return;
        }
        // Four bytes hold the longest UTF-8 sequence. A mapped letter may differ in length from
        // its source, so the reserve above is only an estimate.
        utf8proc_uint8_t buffer[4];
        utf8proc_ssize_t n = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(c)), buffer);
        result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    });
    return result;
}

}  // namespace

std::string toUppercase(std::string_view utf8) { return mapCase(utf8, utf8proc_toupper); }

std::string toLowercase(std::string_view utf8) { return mapCase(utf8, utf8proc_tolower); }

bool beginsWithUppercaseLetter(std::string_view utf8) {
    bool result = false;
    bool first = true;
    forEachCodePoint(utf8, [&](std::size_t, std::size_t, char32_t c, bool wellFormed) {
        // The walk cannot be stopped early; later code points are visited and ignored.
        if (!first) return;
        first = false;
        if (!wellFormed) return;
        auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
        result = category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LT;
    });
    return result;
}

bool isWhitespace(char32_t c) {
    // Tab is a control character, not category Zs, so it has to be named here.
    if (c == U' ' || c == U'\t') return true;
    if (c < 0x80 || c > 0x10FFFF) return false;
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

std::string trimmingWhitespace(std::string_view utf8) {
    // A begin equal to the size means that no text was found yet. For " ab ", `a` sets begin 1 and
    // end 2, `b` moves end to 3, and the result is 2 bytes from offset 1. White space alone leaves
    // end at 0, and the result is empty.
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    forEachCodePoint(utf8, [&](std::size_t start, std::size_t length, char32_t c, bool wellFormed) {
        if (wellFormed && isWhitespace(c)) return;
        if (begin == utf8.size()) begin = start;
        end = start + length;
    });
    if (begin >= end) return {};
    return std::string(utf8.substr(begin, end - begin));
}

}  // namespace mirl::platform::text
