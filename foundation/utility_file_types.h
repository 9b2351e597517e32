#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/track_type.h"

namespace mirl::Utility {

// Lower-case extensions by media kind (video 25, audio 18, sub 3); no entry
// for secondSub, and no extension is in two lists.
const std::map<TrackType, std::vector<std::string>>& fileExtensionsByType();
// The same table under the name the subtitle matcher knows it by.
inline const std::map<TrackType, std::vector<std::string>>& supportedExtensionsByTrackType() {
    return fileExtensionsByType();
}
// What a dropped folder may contribute as playable, "mirl" last (12).
const std::vector<std::string>& playableFileExtensions();
// The subtitle extensions followed by the playable ones (15).
const std::vector<std::string>& externalSubtitlePanelExtensions();

// video, audio or sub for an extension in any case; none otherwise.
std::optional<TrackType> mediaType(std::string_view forExtension);

// The path's extension, lower-cased, without its dot.
std::string lowerCasedExtension(const std::filesystem::path& path);
// What a dropped or opened folder plays, by lower-cased extension: the
// short list and every video and audio type the player knows (the media
// layer plays them all, so leaving them out would open nothing).
bool isPlayableFileExtension(const std::string& extension);
bool isPlaylistFileExtension(const std::string& extension);

// Linux has no alias files of the file manager's own: every path names its
// target already (symbolic links are followed by the system), so the lists
// come back as they are.
std::vector<std::string> resolvePaths(const std::vector<std::string>& paths);

// A scale of 1 or more unchanged; below 1, -1 divided by it.
double toDisplaySubScale(double fromRealSubScale);

}  // namespace mirl::Utility
