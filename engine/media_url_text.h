#pragma once
// The URL questions the engine and its controller ask of a URL's text.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "engine/playback_engine.h"

namespace mirl {

inline bool isFileURL(const MediaURL& url) {
    const std::string& text = url.absoluteString;
    return text.size() >= 5 &&
           std::equal(text.begin(), text.begin() + 5,
                      "file:", [](char a, char b) { return std::tolower(a) == b; });
}

// The text as a URL when it starts with a scheme and holds only characters
// a URL may hold; none otherwise (a blank, a quote, a control character).
inline std::optional<MediaURL> urlFromString(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == 0 || colon == std::string::npos ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    const bool schemeOK =
        std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    const bool charactersOK = std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' ||
               c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
    });
    if (!schemeOK || !charactersOK) return std::nullopt;
    return MediaURL{text};
}

}  // namespace mirl
