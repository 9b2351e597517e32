/*
 * Trims, splits, classifies and normalises UTF-8 text. Trimming and splitting copy nothing: the
 * views they return point into the caller's bytes, which must outlive them. Both recognise
 * multi-byte breaks through one helper, whose flag keeps a no-break space from ending a line. The
 * number test and the normalisation turn to the platform's Unicode functions once a byte of 0x80
 * or above appears.
 */
#include "subtitles/subtitle_text_scan.h"

#include "platform/text/unicode_properties.h"
#include "platform/text/unicode_text.h"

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
        // A multi-byte character can't be told from its last byte, so tails of two and three bytes
        // are tried. The length must equal the tail's: C2 85 followed by "x" also starts with a
        // break, and would lose its "x".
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

// CR and LF each end a line, so "a\r\nb" gives "a", "" and "b". The piece after the last break is
// kept even when empty; an empty text gives one empty line.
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
    // Starts over from the first byte, since the loop above stopped at the first non-ASCII one.
    for (std::size_t offset = 0; offset < text.size();) {
        const platform::text::Scalar scalar = platform::text::firstScalar(text.substr(offset));
        if (!platform::text::isNumeric(scalar.value)) return false;
        offset += scalar.length;
    }
    return true;
}

std::string nfc(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII text is already in form C, so it skips the normaliser.
    if (ascii) return std::string(text);
    return platform::text::normalizeNfc(text).value_or(std::string(text));
}

}  // namespace mirl::TextScan
