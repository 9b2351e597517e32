/*
 * Decides from a URL's text whether a stream can be saved and builds the file name to propose. A
 * name passes through a fixed chain: last path segment, percent-decoding, cleaning, then splitting
 * off the extension. If the stem says nothing, the title goes through the same cleaning and
 * splitting. The functions keep no state.
 */
#include "network-media/stream_save_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "foundation/string_extensions.h"

namespace mirl {

namespace {

bool isDASHManifest(const std::string& url) {
    // Lowercasing lets "stream.MPD" match, and the search covers the whole text, query included.
    const auto text = lowercased(url);
    return text.find(".mpd") != std::string::npos ||
           text.find("application/dash+xml") != std::string::npos;
}

// Names streaming servers give every playlist or file alike, which say
// nothing about the video.
bool isGeneric(const std::string& stem) {
    // The entries must be lower case, as they are compared with a lowercased stem. An array size
    // above the number of names would leave empty entries.
    static constexpr std::array<std::string_view, 14> names = {
        "index",     "playlist",   "master", "manifest", "media", "video", "stream",
        "chunklist", "prog_index", "main",   "download", "file",  "play",  "mono"};
    const auto name = lowercased(stem);
    return name.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// A file name the user's folder can take: no separators, no control
// characters, no leading dots that would hide it.
std::string cleaned(std::string name) {
    for (auto& c : name) {
        // Without the cast, bytes of UTF-8 letters would be negative where char is signed, and
        // each would turn into "_".
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    }
    // Dots go only from the front: "..hidden.mp4" becomes "hidden.mp4", and a name of nothing but
    // dots and spaces becomes empty.
    const auto first = name.find_first_not_of(" .");
    const auto last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // A dot in front is part of the name, not the start of an extension. "a.tar.gz" splits into
    // "a.tar" and "gz".
    if (dot == std::string::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The last path segment decoded, so an escaped "/" in it stays part of the
// name instead of splitting it.
std::string baseName(const URL& url) {
    std::string_view path = url.percentEncodedPath();
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // "/films/" gives "films", while "/" gives an empty name, which counts as generic.
    const auto slash = path.rfind('/');
    return URL::percentDecoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isPlaylistExtension(const std::string& extension) {
    const auto ext = lowercased(extension);
    return ext == "m3u8" || ext == "m3u" || ext == "mpd";
}

}  // namespace

StreamSaveState StreamSavePolicy::state(const std::optional<std::string>& currentURL,
                                        bool isNetworkResource) {
    // Has to come first, since the manifest check dereferences the URL.
    if (!currentURL)
        return StreamSaveState::unavailable(StreamSaveUnavailableReason::noMediaLoaded);
    if (!isNetworkResource)
        return StreamSaveState::unavailable(StreamSaveUnavailableReason::notNetworkMedia);
    if (isDASHManifest(*currentURL))
        return StreamSaveState::unavailable(StreamSaveUnavailableReason::adaptiveStream);
    return StreamSaveState::ready();
}

bool StreamSavePolicy::isHLSManifest(const std::string& url) {
    return url.find(".m3u8") != std::string::npos ||
           url.find("application/vnd.apple.mpegurl") != std::string::npos;
}

std::string StreamSavePolicy::suggestedFilename(
    const URL& currentURL, const std::optional<std::string>& title,
    const std::optional<std::string>& containerExtension) {
    auto [stem, extension] = splitExtension(cleaned(baseName(currentURL)));
    if (isGeneric(stem)) {
        const auto [titleStem, titleExtension] = splitExtension(cleaned(title.value_or("")));
        // An empty title is generic too, so the stem cannot end up empty.
        stem = isGeneric(titleStem) ? "video" : titleStem;
        // Without a usable title the URL's extension stays, so "index.webm" becomes "video.webm".
        if (!isGeneric(titleStem)) extension = titleExtension;
    }
    // The container's extension wins, then one from the name unless it marks a playlist:
    // "lecture-3.m3u8" without a container extension becomes "lecture-3.mp4".
    std::string chosen = defaultExtension;
    if (containerExtension && !containerExtension->empty()) {
        chosen = *containerExtension;
    } else if (!extension.empty() && !isPlaylistExtension(extension)) {
        chosen = extension;
    }
    return stem + "." + chosen;
}

}  // namespace mirl
