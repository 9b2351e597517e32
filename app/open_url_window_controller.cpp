/*
 * Turns the typed text into a URL and a separate credential, ties saved passwords to a URL, and
 * tells streams and media files from web pages. validate() runs the text through getURL(), so the
 * look while typing follows the same rules as the URL that is made. savedCredential() and
 * saveCredential() both build on savedPasswordQuery(), so a password is looked up under the fields
 * it was saved with. No state is kept between calls.
 */
#include "app/open_url_window_controller.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "browser/bilibili_resolver.h"
#include "browser/web_handoff_site_resolver.h"
#include "foundation/keychain_access.h"
#include "foundation/platform_files.h"
#include "foundation/url_user_info.h"

namespace mirl {

namespace {

constexpr std::array<std::string_view, 12> directSchemes = {
    "rtmp", "rtmps", "rtsp", "mms", "mmsh", "mmst", "udp", "rtp", "srt", "rist", "file", "data"};
constexpr std::array<std::string_view, 11> mediaExtensions = {
    "mp4", "m4v", "mov", "m4a", "mp3", "wav", "aiff", "aif", "caf", "aac", "m3u8"};

bool contains(const auto& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// "name:" in front, the name a letter then letters, digits, "+", "-" or
// ".": what a typed address without one gets "http://" for.
bool startsWithScheme(const std::string& text) {
    // Only the first colon counts, and everything before it must fit a scheme name: in
    // "example.com/a:b" the "/" comes before the colon, so the text counts as having no scheme.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // The cast is needed for non-ASCII bytes: std::isalpha is undefined for negative values other
    // than EOF.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

OpenURLWindowController::GetURLResult OpenURLWindowController::getURL(std::string_view text,
                                                                      std::string_view user,
                                                                      std::string_view password) {
    GetURLResult result;
    if (text.empty()) return result;
    std::string cleaned = PlatformFiles::compactURLString(text);
    // Set before parsing, so text with a scheme that then fails to parse still reports true.
    result.hasScheme = startsWithScheme(cleaned);
    if (!result.hasScheme) cleaned = "http://" + cleaned;
    const std::optional<URL> parsed = URL::parse(cleaned);
    if (!parsed) return result;
    const URL standardized = parsed->standardized();
    // The fields win as a pair: "ann" with an empty password over "bob:pw@" gives "ann" and no
    // password, never "pw".
    if (!user.empty()) {
        result.credential =
            platform::http::NetworkCredential{std::string(user), std::string(password)};
    } else if (standardized.user() && !standardized.user()->empty()) {
        result.credential = platform::http::NetworkCredential{*standardized.user(),
                                                              standardized.password().value_or("")};
    }
    // Stripped only now, because the credential above is read from the user information this
    // removes.
    result.url = URL::parse(withoutUserInfo(standardized.absoluteString()));
    return result;
}

OpenURLWindowController::Validation OpenURLWindowController::validate(std::string_view text) {
    if (text.empty()) return {};
    GetURLResult result = getURL(text, {}, {});
    if (!result.url || result.url->host().value_or("").empty())
        return {FieldState::invalid, false, std::nullopt};
    return {FieldState::valid, !result.hasScheme, std::move(result.url)};
}

platform::keychain::KeychainQuery OpenURLWindowController::savedPasswordQuery(const URL& url) {
    platform::keychain::KeychainQuery query;
    query.service = KeychainAccess::ServiceName::httpAuth().rawValue;
    query.server = url.host();
    query.port = platform::http::NetworkCredentials::effectivePort(url.scheme(), url.port());
    query.protocol = url.scheme();
    return query;
}

std::optional<platform::http::NetworkCredential> OpenURLWindowController::savedCredential(
    const platform::keychain::KeychainStore& keychain, const URL& url) {
    if (!url.host()) return std::nullopt;
    try {
        const auto found = keychain.find(savedPasswordQuery(url));
        if (!found) return std::nullopt;
        return platform::http::NetworkCredential{found->item.account, found->password};
    } catch (const platform::keychain::KeychainError&) {
        // To the caller, a keyring failure looks the same as nothing saved.
        return std::nullopt;
    }
}

void OpenURLWindowController::saveCredential(const platform::keychain::KeychainStore& keychain,
                                             const URL& url,
                                             const platform::http::NetworkCredential& credential) {
    if (!url.host() || credential.user.empty()) return;
    const platform::keychain::KeychainQuery query = savedPasswordQuery(url);
    const platform::keychain::KeychainItem item{query.service, credential.user, query.server,
                                                query.port, query.protocol};
    // Update comes first, so a changed password replaces the entry for this account; add runs only
    // when update returns false. A KeychainError from either goes on to the caller.
    if (!keychain.update(item, credential.password)) keychain.add(item, credential.password);
}

bool OpenURLWindowController::isLikelyDirectMedia(const URL& url) {
    // These page checks come first, so such a URL is no direct media even when its path ends in
    // ".mp4".
    if (WebHandoffSiteResolver::isBilibiliVideoURL(url)) return false;
    if (BilibiliResolver::isShortLink(url)) return false;
    if (contains(directSchemes, url.scheme())) return true;
    std::string extension = url.pathExtension();
    // The list is in lower case, so "movie.MP4" matches only once lowered.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !extension.empty() && contains(mediaExtensions, extension);
}

}  // namespace mirl
