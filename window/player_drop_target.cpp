/*
 * Decides whether dragged content may be dropped and opens it through the player. Both accept and
 * open try file names, then the URL, then the text, and the first kind present settles the answer
 * even if a later one would have fitted. The checks during a hover read extensions and folder
 * listings, not file contents. A drop goes to the player first, and subtitles are tried when it
 * reports that nothing was opened.
 */
#include "window/player_drop_target.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <system_error>

#include "engine/playback_engine.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/utility_file_types.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "player/player_shell.h"

namespace mirl {

namespace {

namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool isSubtitle(const std::string& extension) {
    return contains(Utility::fileExtensionsByType().at(TrackType::sub), extension);
}

// The overload with an error code does not throw: a path that is missing or cannot be examined
// counts as not a folder.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Whether the folder holds media anywhere below it; none when it cannot
// be read.
std::optional<bool> folderHoldsMedia(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) return std::nullopt;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        // The path is taken relative to the dropped folder, so a dot in the name of one of its
        // parents does not matter: for /u/.films the entry /u/.films/a.mkv is tested as a.mkv.
        if (it->path().lexically_relative(folder).string().starts_with(".")) {
            // Without this the next increment would descend into the directory just skipped.
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (Utility::isPlayableFileExtension(Utility::lowerCasedExtension(it->path()))) return true;
    }
    // A failed increment leaves the end iterator, which ends the loop before its own check runs.
    // Without this test an interrupted walk would pass for a folder without media.
    if (error) return std::nullopt;
    return false;
}

MediaURL fileURL(const std::string& path) { return MediaURL{media_url::fileURL(path)}; }

}  // namespace

PlayerDropTarget::PlayerDropTarget(PlayerCore& player, std::function<void()> showUnsupportedText)
    : player_(player), showUnsupportedText_(std::move(showUnsupportedText)) {}

bool PlayerDropTarget::isURLText(const std::string& text) {
    static const std::regex pattern(R"(^(([^:/?#]+):)(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)");
    return std::regex_search(text, pattern);
}

bool PlayerDropTarget::isAbsolutePathText(const std::string& text) {
    // Each slash needs at least one character after it that is not a slash, so /a/b matches but /,
    // /a/ and //a do not.
    static const std::regex pattern(R"(^(/[^/]+)+$)");
    return std::regex_search(text, pattern);
}

bool PlayerDropTarget::hasPlayableFiles(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (isFolder(path)) {
            const auto holds = folderHoldsMedia(path);
            if (!holds) {
                Logger::log("Skipping a dropped folder that cannot be read: " +
                                Logger::privacySafeURL(fs::path(path)),
                            Logger::Level::warning);
            }
            // An unreadable folder counts as holding nothing, and the remaining paths are still
            // looked at.
            if (holds.value_or(false)) return true;
            continue;
        }
        const std::string extension = Utility::lowerCasedExtension(path);
        if (Utility::isPlayableFileExtension(extension) ||
            Utility::isPlaylistFileExtension(extension))
            return true;
    }
    return false;
}

bool PlayerDropTarget::hasSubtitleFile(const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        return !isFolder(path) && isSubtitle(Utility::lowerCasedExtension(path));
    });
}

bool PlayerDropTarget::accept(const DropContent& content, bool fromOwnWindow) const {
    // While nothing is loaded in the main window, a drag from the player's own window goes through
    // the same checks as a foreign one.
    if (fromOwnWindow && player_.mainWindow().loaded()) return false;
    if (content.fileNames) return acceptFiles(*content.fileNames);
    if (content.url) return true;
    if (content.text) return isURLText(*content.text) || isAbsolutePathText(*content.text);
    return false;
}

bool PlayerDropTarget::acceptFiles(const std::vector<std::string>& paths) const {
    // A Blu-ray folder is recognised as a whole and just when it is dropped alone. The test comes
    // first, so such a folder is accepted without walking through its files.
    if (paths.size() == 1) {
        const MediaURL url = fileURL(paths.front());
        if (PlayerCore::shell().isBDFolder(url) ||
            Utility::isPlaylistFileExtension(Utility::lowerCasedExtension(paths.front())))
            return true;
    }
    return hasPlayableFiles(paths) || hasSubtitleFile(paths);
}

// Does not ask accept again. A list of file names is final here too: if nothing in it opens, the
// URL and the text are not tried.
bool PlayerDropTarget::open(const DropContent& content) {
    if (content.fileNames) return openFiles(*content.fileNames);
    if (content.url) {
        player_.openURLString(*content.url);
        return true;
    }
    if (!content.text) return false;
    if (isURLText(*content.text) || isAbsolutePathText(*content.text)) {
        player_.openURLString(*content.text);
        return true;
    }
    if (showUnsupportedText_) platform::dispatch::MainQueue::post(showUnsupportedText_);
    return false;
}

bool PlayerDropTarget::openFiles(const std::vector<std::string>& paths) {
    std::vector<MediaURL> urls;
    for (const auto& path : paths) urls.push_back(fileURL(path));
    const std::optional<int> opened = player_.openURLs(urls, true);
    // An empty result counts as handled, like a positive number; just 0 leads on to the subtitles.
    // For {a.srt, notes.txt} with 0 opened, a.srt is loaded, notes.txt is passed over and the drop
    // succeeds.
    if (!opened || *opened > 0) return true;
    bool loaded = false;
    for (const auto& path : paths) {
        if (isFolder(path) || !isSubtitle(Utility::lowerCasedExtension(path))) continue;
        player_.loadExternalSubFile(fileURL(path), false);
        loaded = true;
    }
    return loaded;
}

}  // namespace mirl
