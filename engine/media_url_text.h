#pragma once
// The URL questions the engine and its controller ask of a URL's text.

#include <optional>
#include <string>
#include <utility>

#include "engine/playback_engine.h"
#include "foundation/media_url.h"
#include "foundation/url.h"

namespace mirl {

inline bool isFileURL(const MediaURL& url) { return url.isFileURL(); }

// The text as a URL when it parses as one; none otherwise (no scheme, a
// blank, a quote, a control character, a malformed escape).
inline std::optional<MediaURL> urlFromString(const std::string& text) {
    auto parsed = URL::parse(text);
    if (!parsed) return std::nullopt;
    return MediaURL{std::move(*parsed)};
}

}  // namespace mirl
