#include "app/open_url_window_controller.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "app/bilibili_resolver.h"
#include "app/web_handoff_site_resolver.h"

namespace mirl {

namespace {

constexpr std::array<std::string_view, 12> directSchemes = {
    "rtmp", "rtmps", "rtsp", "mms", "mmsh", "mmst", "udp", "rtp", "srt", "rist", "file", "data"};
constexpr std::array<std::string_view, 11> mediaExtensions = {
    "mp4", "m4v", "mov", "m4a", "mp3", "wav", "aiff", "aif", "caf", "aac", "m3u8"};

bool contains(const auto& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

bool OpenURLWindowController::isLikelyDirectMedia(const URL& url) {
    if (WebHandoffSiteResolver::isBilibiliVideoURL(url)) return false;
    if (BilibiliResolver::isShortLink(url)) return false;
    if (contains(directSchemes, url.scheme())) return true;
    std::string extension = url.pathExtension();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !extension.empty() && contains(mediaExtensions, extension);
}

}  // namespace mirl
