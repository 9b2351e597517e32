/*
 * Splits the login from a URL: it is registered with the network credentials, and the URL is
 * returned without it.
 */
#include "player/media_url_credentials.h"

#include "foundation/url.h"
#include "foundation/url_user_info.h"
#include "platform/http/network_credentials.h"

namespace mirl {

using platform::http::NetworkCredentials;

MediaURL MediaURLCredentials::takenOut(const MediaURL& url) {
    const std::optional<URL>& parsed = url.url();
    if (!parsed || (!parsed->user() && !parsed->password())) return url;
    // Without an origin key there is no server to register the login for, so the URL keeps it.
    if (!NetworkCredentials::originKey(url.absoluteString())) return url;
    const std::string user = parsed->user().value_or("");
    // A user name alone is registered with an empty password; a password alone is not registered
    // but is still removed.
    if (!user.empty()) {
        NetworkCredentials::set(url.absoluteString(), {user, parsed->password().value_or("")});
    }
    return MediaURL{withoutUserInfo(url.absoluteString())};
}

std::vector<MediaURL> MediaURLCredentials::takenOut(const std::vector<MediaURL>& urls) {
    std::vector<MediaURL> result;
    result.reserve(urls.size());
    for (const MediaURL& url : urls) result.push_back(takenOut(url));
    return result;
}

}  // namespace mirl
