/*
 * Splits, joins and tests binding text held as UTF-8 bytes. whitespaceLengthAt alone decides what
 * white space is; words and containsWhitespaceOrLineBreak both ask it, so they agree on it.
 * Passing the result of words to joinedWords brings each run of white space down to one space:
 * "seek\t\t10" becomes "seek 10".
 */
#include "key-bindings/key_text.h"

#include "foundation/string_extensions.h"

namespace mirl::key_text {

namespace {

// The byte length of the white-space character at `i` (space, tab or a
// Unicode space separator: U+00A0, U+1680, U+2000...U+200A, U+202F, U+205F,
// U+3000), or 0 when there is none.
std::size_t whitespaceLengthAt(std::string_view s, std::size_t i) {
    // Past the end this gives 0, which matches none of the bytes tested below, so a sequence cut
    // off at the end of the text counts as no white space.
    auto byte = [&](std::size_t k) {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    unsigned char b0 = byte(0);
    if (b0 == ' ' || b0 == '\t') return 1;
    if (b0 == 0xC2 && byte(1) == 0xA0) return 2;
    if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
    if (b0 == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8A && byte(2) >= 0x80)) return 3;
    if (b0 == 0xE2 && byte(1) == 0x80 && byte(2) == 0xAF) return 3;
    if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
    if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
    return 0;
}

}  // namespace

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> result;
    std::string current;
    for (std::size_t i = 0; i < s.size();) {
        if (std::size_t length = whitespaceLengthAt(s, i)) {
            if (!current.empty()) result.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // word.
            current.clear();
            i += length;
        } else {
            current += s[i++];
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

std::string joinedWords(const std::vector<std::string>& words) {
    std::string result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) result += ' ';
        result += words[i];
    }
    return result;
}

std::vector<std::string> split(std::string_view s, std::string_view separator) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        std::size_t found = s.find(separator, start);
        if (found == std::string_view::npos) {
            // The rest is added even when empty: "a,b," split at "," gives "a", "b" and "", and an
            // empty text gives one empty piece.
            result.emplace_back(s.substr(start));
            return result;
        }
        result.emplace_back(s.substr(start, found - start));
        start = found + separator.size();
    }
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    // The size is tested first, since the subtraction would wrap around for a longer suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool containsWhitespaceOrLineBreak(std::string_view s) {
    if (s.find_first_of("\r\n") != std::string_view::npos) return true;
    // Going byte by byte is enough, because no continuation byte of UTF-8 equals a first byte that
    // whitespaceLengthAt looks for.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (whitespaceLengthAt(s, i)) return true;
    }
    return false;
}

}  // namespace mirl::key_text
