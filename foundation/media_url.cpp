#include "foundation/media_url.h"

#include <utility>

#include "foundation/url.h"
#include "foundation/url_user_info.h"

namespace mirl {

MediaURL::MediaURL(std::string text)
    : text_(std::move(text)), url_(URL::parse(media_url::normalized(text_))) {}

MediaURL::MediaURL(URL url) : text_(url.absoluteString()), url_(std::move(url)) {}

std::string MediaURL::path() const { return url_ ? url_->path() : std::string(); }

std::string MediaURL::lastPathComponent() const {
    return url_ ? url_->lastPathComponent() : std::string();
}

}  // namespace mirl

namespace mirl::media_url {

std::string fileURL(std::string_view absolutePath) {
    return URL::fileURL(absolutePath).absoluteString();
}

std::string normalized(std::string_view urlOrPath) {
    if (!urlOrPath.empty() && urlOrPath.front() == '/') return fileURL(urlOrPath);
    return std::string(urlOrPath);
}

bool isFileURL(std::string_view urlOrPath) { return MediaURL(std::string(urlOrPath)).isFileURL(); }

std::string path(std::string_view url) { return MediaURL(std::string(url)).path(); }

std::string lastPathComponent(std::string_view url) {
    return MediaURL(std::string(url)).lastPathComponent();
}

namespace {

// The text before its query and fragment, without user information.
std::string withoutPrivateParts(std::string_view url) {
    const std::string text(url.substr(0, url.find_first_of("?#")));
    return withoutAuthorityUserInfo(text);
}

std::string lastComponentOfText(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos || text.size() == 1) return text;
    return text.substr(slash + 1);
}

}  // namespace

std::string shownName(std::string_view urlOrPath) {
    if (urlOrPath.empty() || urlOrPath.front() == '/') {
        return lastComponentOfText(std::string(urlOrPath));
    }
    const auto parsed = URL::parse(urlOrPath);
    if (!parsed) {
        const std::size_t authority = urlOrPath.find("://");
        if (authority == std::string_view::npos) return lastComponentOfText(std::string(urlOrPath));
        const std::string text = withoutPrivateParts(urlOrPath);
        const std::string rest = text.substr(authority + 3);
        return rest.find('/') == std::string::npos ? rest : lastComponentOfText(text);
    }
    const std::string name = parsed->lastPathComponent();
    if ((name.empty() || name == "/") && parsed->host()) return *parsed->host();
    return name;
}

std::string shownURL(std::string_view url) { return withoutPrivateParts(url); }

}  // namespace mirl::media_url
