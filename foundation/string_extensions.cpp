#include "foundation/string_extensions.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/crypto/crypto.h"

namespace mirl {

bool isValidUTF8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length;
        uint32_t codePoint;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::u32string unicodeScalars(std::string_view text) {
    std::u32string result;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 1;
        if (length > 1 && i + length <= text.size() && isValidUTF8(text.substr(i, length))) {
            char32_t scalar = c & (0xFF >> (length + 1));
            for (size_t k = 1; k < length; ++k) scalar = (scalar << 6) | (text[i + k] & 0x3F);
            result.push_back(scalar);
            i += length;
        } else {
            result.push_back(c);
            ++i;
        }
    }
    return result;
}

std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result.push_back('"');
    result.append(text);
    result.push_back('"');
    return result;
}

namespace {

uint32_t foldCase(uint32_t scalar) {
    if (scalar >= 'A' && scalar <= 'Z') return scalar + 32;
    // Latin-1 capitals and Latin Extended-A pairs.
    if ((scalar >= 0xC0 && scalar <= 0xDE && scalar != 0xD7)) return scalar + 32;
    if (scalar >= 0x100 && scalar <= 0x17F && scalar % 2 == 0 && scalar != 0x130) return scalar + 1;
    // Greek and Cyrillic capitals.
    if (scalar >= 0x391 && scalar <= 0x3AB && scalar != 0x3A2) return scalar + 32;
    if (scalar >= 0x410 && scalar <= 0x42F) return scalar + 32;
    if (scalar >= 0x400 && scalar <= 0x40F) return scalar + 80;
    return scalar;
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::u32string first = unicodeScalars(a), second = unicodeScalars(b);
    if (first.size() != second.size()) return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (foldCase(first[i]) != foldCase(second[i])) return false;
    }
    return true;
}

size_t countOccurrences(std::string_view text, std::string_view word,
                        std::optional<std::pair<size_t, size_t>> range) {
    if (word.empty()) return 0;
    size_t start = 0, limit = text.size();
    if (range) {
        start = std::min(range->first, text.size());
        limit = std::min(text.size(), start + range->second);
    }
    size_t count = 0;
    size_t found = text.substr(0, limit).find(word, start);
    while (found != std::string_view::npos) {
        ++count;
        found = text.find(word, found + word.size());
    }
    return count;
}

bool isDirectoryAsPath(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isExistingDirectory(const std::filesystem::path& path) {
    return isDirectoryAsPath(path.string());
}

std::string lowercasedPathExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

void deleteLast(std::string& text, size_t count) {
    while (count > 0 && !text.empty()) {
        size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.erase(end);
        --count;
    }
}

std::string md5(std::string_view bytes) {
    return platform::crypto::md5Hex(platform::crypto::asBytes(bytes));
}

}  // namespace mirl
