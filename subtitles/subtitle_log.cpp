/*
 * Turns a file path or URL into log text: what may be a local file is resolved and passed on as a
 * path, and everything else, including a failed resolution, as the text given.
 */
#include "subtitles/subtitle_log.h"

#include <filesystem>

#include "subtitles/directory_listing.h"

namespace mirl {

std::string SubtitleLog::safeURL(const std::string& pathOrURL) {
    if (std::string_view(pathOrURL).starts_with("file://") ||
        pathOrURL.find("://") == std::string::npos) {
        if (const std::optional<std::string> path = DirectoryListing::localPath(pathOrURL)) {
            return Logger::privacySafeURL(std::filesystem::path(*path));
        }
    }
    return Logger::privacySafeURL(pathOrURL);
}

}  // namespace mirl
