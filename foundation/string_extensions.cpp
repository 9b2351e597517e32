/*
 * Small text and path helpers that keep no state and take UTF-8 or plain bytes. Lower-casing and
 * extension lookup work byte by byte on ASCII letters, while comparison without case and deletion
 * from the end go through the platform's Unicode functions. Offsets and lengths are therefore
 * bytes in some helpers and characters in others.
 */
#include "foundation/string_extensions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "platform/crypto/crypto.h"
#include "platform/text/unicode_properties.h"
#include "platform/text/unicode_text.h"

namespace mirl {

bool isValidUTF8(std::string_view text) { return platform::text::isValidUtf8(text); }

std::u32string unicodeScalars(std::string_view text) {
    std::u32string result;
    while (!text.empty()) {
        platform::text::Scalar scalar = platform::text::firstScalar(text);
        result.push_back(scalar.value);
        // Steps at least one byte even if the reported length is 0, so the loop is sure to end.
        text.remove_prefix(std::max<size_t>(1, scalar.length));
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

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Canonically equivalent texts compare equal, as composed or not.
    auto normalized = [](std::string_view text) {
        // Text that cannot be normalized is compared as it stands.
        return unicodeScalars(platform::text::normalizeNfc(text).value_or(std::string(text)));
    };
    std::u32string first = normalized(a), second = normalized(b);
    // Counted in scalars after normalization, not bytes. The mapping is one scalar to one, so
    // different counts can never match.
    if (first.size() != second.size()) return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (platform::text::toLower(first[i]) != platform::text::toLower(second[i])) return false;
    }
    return true;
}

size_t countOccurrences(std::string_view text, std::string_view word,
                        std::optional<std::pair<size_t, size_t>> range) {
    // An empty word would be found at every position without moving the search on, so the loop
    // below would not end.
    if (word.empty()) return 0;
    size_t start = 0, limit = text.size();
    if (range) {
        // A start beyond the text is pulled back to its end, where no word can be found.
        start = std::min(range->first, text.size());
        limit = std::min(text.size(), start + range->second);
    }
    size_t count = 0;
    // Searching from start in the shortened text keeps found an offset into the whole text, which
    // the loop relies on.
    size_t found = text.substr(0, limit).find(word, start);
    while (found != std::string_view::npos) {
        ++count;
        found = text.find(word, found + word.size());
    }
    return count;
}

bool isDirectoryAsPath(const std::string& path) {
    struct stat info {};
    // A failed stat, as for a missing path or a denied lookup, also gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isExistingDirectory(const std::filesystem::path& path) {
    return isDirectoryAsPath(path.string());
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // The bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through
        // unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string lowercasedPathExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes are gone by now, so "/a/Film.MKV/" yields "Film.MKV" here.
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives an empty result, and
    // so does "name.", where nothing follows the dot.
    if (dot == std::string_view::npos || dot == 0) return "";
    return lowercased(name.substr(dot + 1));
}

void deleteLast(std::string& text, size_t count) {
    auto characters = platform::text::graphemeClusters(text);
    // Asking for as many characters as there are, or more, empties the text.
    if (count >= characters.size()) {
        text.clear();
        return;
    }
    // The clusters point into text, so the offset must be taken before erasing. For "héllo" and 4,
    // the cluster at index 5 - 4 = 1 is "é", which starts at byte 1, so "h" is kept.
    size_t keep = static_cast<size_t>(characters[characters.size() - count].data() - text.data());
    text.erase(keep);
}

std::string md5(std::string_view bytes) {
    return platform::crypto::md5Hex(platform::crypto::asBytes(bytes));
}

}  // namespace mirl
