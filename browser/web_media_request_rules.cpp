/*
 * Sorts request paths into media kinds by extension, falling back on whether a media element
 * asked.
 */
#include "browser/web_media_request_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace mirl {

namespace {

std::string lowercased(std::string_view text) {
    std::string result(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string extensionOf(std::string_view path) {
    // Cutting at the last slash first keeps folder dots out: "/dir.mp4/" leaves an empty name and
    // so no extension.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "";
    return lowercased(name.substr(dot + 1));
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> extensionKinds{{
    {"m3u8", "hls"},
    {"m3u", "hls"},
    {"mpd", "dash"},
    {"mp4", "video"},
    {"m4v", "video"},
    {"webm", "video"},
    {"mkv", "video"},
    {"mov", "video"},
    {"flv", "video"},
    {"m4a", "audio"},
    {"mp3", "audio"},
    {"aac", "audio"},
    {"ogg", "audio"},
    {"opus", "audio"},
}};

}  // namespace

std::optional<std::string> WebMediaRequestRules::kindOf(std::string_view path,
                                                        bool madeForMediaElement) {
    const std::string extension = extensionOf(path);
    // The table is searched before the element flag is looked at, so "/clip.mp4" is "video" even
    // when an element asked for it; "media" is left for extensions the table lacks.
    for (const auto& [known, kind] : extensionKinds) {
        if (extension == known) return std::string(kind);
    }
    // Segments of a stream already named by its manifest are no source of
    // their own.
    if (extension == "ts" || extension == "m4s") return std::nullopt;
    if (madeForMediaElement) return "media";
    return std::nullopt;
}

}  // namespace mirl
