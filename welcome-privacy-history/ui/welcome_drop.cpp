/*
 * Judges a drop and hands it to the player, with the same precedence in both steps: file names
 * first, then URLs, then text. Files and folders are checked on disk for the judgement, whereas
 * opening passes every name on and relies on the player's count.
 */
#include "welcome-privacy-history/ui/welcome_drop.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/media_url.h"
#include "foundation/utility_file_types.h"
#include "player/player_core.h"

namespace mirl {
namespace {

bool hasMediaExtension(const std::filesystem::path& path) {
    // extension() keeps the dot, so "film.mkv" gives ".mkv" and the lookup gets "mkv". The size
    // test rejects no extension and a lone dot.
    const std::string extension = path.extension().string();
    return extension.size() > 1 && Utility::mediaType(extension.substr(1)).has_value();
}

// Blu-ray folders open whole.
bool isDiscFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder / "BDMV", error);
}

// Stops at the first playable or subtitle file; unreadable folders are
// passed over.
bool folderHoldsMedia(const std::filesystem::path& folder) {
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    // The error_code overloads keep the walk from throwing. A folder that cannot be opened, or a
    // failed increment, ends the loop with false.
    for (std::filesystem::recursive_directory_iterator it(folder, options, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && hasMediaExtension(it->path())) return true;
    }
    return false;
}

bool fileCanBeOpened(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return isDiscFolder(path) || folderHoldsMedia(path);
    }
    return hasMediaExtension(path);
}

// "scheme:" at the front, or an absolute path.
bool textLooksOpenable(const std::string& text) {
    if (text.starts_with("/")) return true;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool schemeCharacter =
            std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!schemeCharacter) return false;
    }
    return std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

bool WelcomeDrop::isAcceptable() const {
    // One openable file is enough. When there are names but none qualifies, URLs and text are not
    // consulted.
    if (!fileNames.empty()) {
        for (const auto& name : fileNames) {
            if (fileCanBeOpened(name)) return true;
        }
        return false;
    }
    if (!urls.empty()) return true;
    return text && textLooksOpenable(*text);
}

bool WelcomeDrop::openIn(PlayerCore& player) const {
    std::vector<MediaURL> media;
    for (const auto& name : fileNames) media.emplace_back(media_url::fileURL(name));
    if (media.empty()) {
        for (const auto& url : urls) media.emplace_back(url);
    }
    if (!media.empty()) {
        // None: held back behind the privacy onboarding, to open after it.
        const auto opened = player.openURLs(media, true);
        // No value counts as success, as does a count above zero; a count of 0 reports failure.
        return !opened || *opened > 0;
    }
    if (text && textLooksOpenable(*text)) {
        player.openURLString(*text);
        return true;
    }
    return false;
}

}  // namespace mirl
