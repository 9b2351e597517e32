/*
 * Turns a bare absolute path into a file URL before parsing, so paths and URLs take the same
 * route; text that does not parse gives an empty string.
 */
#include "welcome-privacy-history/media_url.h"

#include "foundation/url.h"

namespace mirl::media_url {

std::string fileURL(std::string_view absolutePath) {
    return URL::fileURL(absolutePath).absoluteString();
}

std::string normalized(std::string_view urlOrPath) {
    // The test for empty text must come first, since front() needs a character.
    if (!urlOrPath.empty() && urlOrPath.front() == '/') return fileURL(urlOrPath);
    return std::string(urlOrPath);
}

std::string path(std::string_view url) {
    const auto parsed = URL::parse(normalized(url));
    return parsed ? parsed->path() : std::string();
}

std::string lastPathComponent(std::string_view url) {
    const auto parsed = URL::parse(normalized(url));
    return parsed ? parsed->lastPathComponent() : std::string();
}

}  // namespace mirl::media_url
