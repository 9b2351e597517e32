#include "subtitles/subtitle_text_scan.h"

#include <utf8proc.h>

#include <cstdlib>

namespace mirl::TextScan {

namespace {

bool isHorizontalSpace(char c) { return c == ' ' || c == '\t'; }

// The byte length of a multi-byte line break or white space at the start of
// `text` (NEL, no-break space, U+2028, U+2029), or 0.
std::size_t unicodeBreakOrSpaceLength(std::string_view text, bool includeSpace) {
    if (text.starts_with("\xC2\x85")) return 2;
    if (includeSpace && text.starts_with("\xC2\xA0")) return 2;
    if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

bool isAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view trimHorizontalSpace(std::string_view text) {
    while (!text.empty() && isHorizontalSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isHorizontalSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    while (!text.empty()) {
        if (isAsciiWhitespace(text.front())) {
            text.remove_prefix(1);
        } else if (const std::size_t n = unicodeBreakOrSpaceLength(text, true)) {
            text.remove_prefix(n);
        } else {
            break;
        }
    }
    while (!text.empty()) {
        if (isAsciiWhitespace(text.back())) {
            text.remove_suffix(1);
            continue;
        }
        bool removed = false;
        for (std::size_t n : {2u, 3u}) {
            if (text.size() >= n &&
                unicodeBreakOrSpaceLength(text.substr(text.size() - n), true) == n) {
                text.remove_suffix(n);
                removed = true;
                break;
            }
        }
        if (!removed) break;
    }
    return text;
}

std::vector<std::string_view> splitAtLineBreaks(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        std::size_t length = 0;
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            length = 1;
        } else {
            length = unicodeBreakOrSpaceLength(text.substr(i), false);
        }
        if (length == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(begin, i - begin));
        i += length;
        begin = i;
    }
    lines.push_back(text.substr(begin));
    return lines;
}

bool isAllNumeric(std::string_view text) {
    if (text.empty()) return false;
    bool asciiOnly = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            asciiOnly = false;
            break;
        }
        if (c < '0' || c > '9') return false;
    }
    if (asciiOnly) return true;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t offset = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (offset < size) {
        utf8proc_int32_t scalar = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &scalar);
        if (length <= 0) return false;
        const utf8proc_category_t category = utf8proc_category(scalar);
        if (category != UTF8PROC_CATEGORY_ND && category != UTF8PROC_CATEGORY_NL &&
            category != UTF8PROC_CATEGORY_NO) {
            return false;
        }
        offset += length;
    }
    return true;
}

Scalar firstScalar(std::string_view text) {
    utf8proc_int32_t value = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                         static_cast<utf8proc_ssize_t>(text.size()), &value);
    if (length <= 0) return {0xFFFD, 1};
    return {static_cast<char32_t>(value), static_cast<std::size_t>(length)};
}

bool isDecimalDigit(char32_t scalar) {
    if (scalar < 0x80) return scalar >= '0' && scalar <= '9';
    return utf8proc_category(static_cast<utf8proc_int32_t>(scalar)) == UTF8PROC_CATEGORY_ND;
}

namespace {

// Calls `cluster(begin, end)` for the byte range of each grapheme cluster.
template <typename Visit>
void forEachCluster(std::string_view text, Visit&& cluster) {
    std::size_t begin = 0;
    std::size_t offset = 0;
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    bool havePrevious = false;
    while (offset < text.size()) {
        const Scalar scalar = firstScalar(text.substr(offset));
        if (havePrevious &&
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(scalar.value), &state)) {
            cluster(begin, offset);
            begin = offset;
        }
        previous = scalar.value;
        havePrevious = true;
        offset += scalar.length;
    }
    if (offset > begin) cluster(begin, offset);
}

}  // namespace

std::vector<std::string> graphemeClusters(std::string_view text) {
    std::vector<std::string> clusters;
    clusters.reserve(text.size());
    forEachCluster(text, [&](std::size_t begin, std::size_t end) {
        clusters.emplace_back(text.substr(begin, end - begin));
    });
    return clusters;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    bool ascii = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.size();
    forEachCluster(text, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

std::string nfc(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    utf8proc_uint8_t* result = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &result,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) return std::string(text);
    std::string normal(reinterpret_cast<char*>(result), static_cast<std::size_t>(length));
    std::free(result);
    return normal;
}

}  // namespace mirl::TextScan
