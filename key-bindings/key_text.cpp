#include "key-bindings/key_text.h"

#include <utf8proc.h>

namespace mirl::key_text {
namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // 0 marks an ill-formed sequence
};

Decoded decodeAt(std::string_view s, std::size_t index) {
    utf8proc_int32_t cp = 0;
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + index);
    utf8proc_ssize_t n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size() - index), &cp);
    if (n <= 0) return {0xFFFD, 0};
    return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

void append(std::string& out, char32_t c) {
    utf8proc_uint8_t buffer[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Calls `f(start, length, codePoint)` for each code point; an ill-formed
// byte is passed as one byte holding U+FFFD.
template <typename F>
void forEachCodePoint(std::string_view s, F f) {
    std::size_t i = 0;
    while (i < s.size()) {
        Decoded d = decodeAt(s, i);
        std::size_t length = d.length == 0 ? 1 : d.length;
        f(i, length, d.codePoint);
        i += length;
    }
}

}  // namespace

bool isWhitespace(char32_t c) {
    if (c == U' ' || c == U'\t') return true;
    if (c < 0x80) return false;
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

std::string trimmed(std::string_view s) {
    std::size_t begin = s.size();
    std::size_t end = 0;
    forEachCodePoint(s, [&](std::size_t start, std::size_t length, char32_t c) {
        if (isWhitespace(c)) return;
        if (begin == s.size()) begin = start;
        end = start + length;
    });
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> result;
    std::string current;
    forEachCodePoint(s, [&](std::size_t start, std::size_t length, char32_t c) {
        if (isWhitespace(c)) {
            if (!current.empty()) result.push_back(std::move(current));
            current.clear();
        } else {
            current.append(s.substr(start, length));
        }
    });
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
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string uppercased(std::string_view s) {
    std::string result;
    result.reserve(s.size());
    forEachCodePoint(s, [&](std::size_t start, std::size_t length, char32_t c) {
        if (c == 0xFFFD && length == 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
            result.append(s.substr(start, length));  // keep ill-formed bytes as they are
            return;
        }
        append(result, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    });
    return result;
}

std::string asciiLowercased(std::string_view s) {
    std::string result(s);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool beginsWithUppercaseLetter(std::string_view s) {
    if (s.empty()) return false;
    Decoded d = decodeAt(s, 0);
    if (d.length == 0) return false;
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(d.codePoint));
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LT;
}

std::size_t graphemeCount(std::string_view s) {
    std::size_t count = 0;
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    forEachCodePoint(s, [&](std::size_t, std::size_t, char32_t c) {
        auto current = static_cast<utf8proc_int32_t>(c);
        if (previous < 0 || utf8proc_grapheme_break_stateful(previous, current, &state)) ++count;
        previous = current;
    });
    return count;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        Decoded d = decodeAt(s, i);
        if (d.length == 0) return false;
        i += d.length;
    }
    return true;
}

std::string lossyUtf8(std::string_view s) {
    std::string result;
    forEachCodePoint(s, [&](std::size_t start, std::size_t length, char32_t c) {
        if (length == 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
            append(result, 0xFFFD);
        } else {
            result.append(s.substr(start, length));
        }
        (void)c;
    });
    return result;
}

}  // namespace mirl::key_text
