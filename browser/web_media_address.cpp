/*
 * Turns text into a web URL fit for playing and names the media kind from a URL's path extension.
 */
#include "browser/web_media_address.h"

#include <array>
#include <cctype>
#include <utility>

#include "foundation/platform_files.h"
#include "foundation/string_extensions.h"

namespace mirl {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> mediaExtensions = {{
    {"m3u8", "HLS"},
    {"mpd", "DASH"},
    {"mp4", "MP4"},
    {"m4v", "MP4"},
    {"webm", "WebM"},
    {"m4a", "M4A"},
    {"mp3", "MP3"},
    {"mov", "MOV"},
    {"mkv", "MKV"},
    {"ogg", "OGG"},
}};

}  // namespace

std::optional<URL> WebMediaAddress::playableURL(std::string_view text) {
    // The raw text is measured before any compacting or parsing, so 8193 bytes are refused even if
    // compacting would have shortened them.
    if (text.size() > maximumLength) return std::nullopt;
    const std::string compact = PlatformFiles::compactURLString(text);
    if (compact.empty()) return std::nullopt;
    auto url = URL::parse(compact);
    if (!url || !url->host() || url->host()->empty()) return std::nullopt;
    const std::string scheme = lowercased(url->scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return url;
}

std::optional<std::string> WebMediaAddress::kindLabel(const URL& url) {
    const std::string& path = url.percentEncodedPath();
    const auto dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "/v1.2/clip" gives none, while
    // "/v/clip.MP4" goes on as "mp4". A trailing dot leaves an empty extension, which matches no
    // row.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    const std::string extension = lowercased(path.substr(dot + 1));
    for (const auto& [known, label] : mediaExtensions)
        if (extension == known) return std::string(label);
    return std::nullopt;
}

}  // namespace mirl
