/*
 * Maps an origin (scheme, host and effective port) to one user name and password for the whole
 * process. Storing and looking up both reduce the URL to the same key, so its path, its query, the
 * letter case of its host and user information already in it make no difference. Building the
 * request URL starts with that lookup and then puts the escaped credentials in front of the host.
 * One mutex guards the map and is held just for the map access itself.
 */
#include "platform/http/network_credentials.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace mirl::platform::http {

namespace {

// Not recursive: code that holds it must not call set, forURL or removeAll, which lock it
// themselves.
std::mutex lock;
std::map<std::string, NetworkCredential>& store() {
    static std::map<std::string, NetworkCredential> credentials;
    return credentials;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Authority {
    std::string scheme;
    std::size_t start = 0, end = 0;  // of the authority inside the text
};

std::optional<Authority> authorityOf(const std::string& url) {
    const std::size_t separator = url.find("://");
    if (separator == std::string::npos) return std::nullopt;
    Authority authority{lowered(url.substr(0, separator)), separator + 3, 0};
    if (authority.scheme != "http" && authority.scheme != "https") return std::nullopt;
    authority.end = url.find_first_of("/?#", authority.start);
    if (authority.end == std::string::npos) authority.end = url.size();
    return authority;
}

// Everything but unreserved characters escaped, so ':' and '@' inside a
// name or password cannot change where the authority ends.
std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            // '@' is 0x40 and becomes "%40"; the unsigned type keeps both indexes within 0 to 15.
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

}  // namespace

std::optional<std::string> NetworkCredentials::originKey(const std::string& url) {
    const std::optional<Authority> authority = authorityOf(url);
    if (!authority) return std::nullopt;
    std::string hostPort = url.substr(authority->start, authority->end - authority->start);
    // The last '@' is the divider, so an unescaped '@' in a password stays out of the host.
    const std::size_t at = hostPort.rfind('@');
    if (at != std::string::npos) hostPort = hostPort.substr(at + 1);
    std::string host = hostPort, port;
    // A colon inside brackets belongs to an IPv6 address: "[::1]" is all host, while "[::1]:8080"
    // splits into "[::1]" and "8080".
    const std::size_t bracket = hostPort.rfind(']');
    const std::size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    std::optional<int> written;
    if (!port.empty()) {
        if (port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        written = std::stoi(port);
    }
    return authority->scheme + "://" + lowered(host) + ":" +
           std::to_string(effectivePort(authority->scheme, written));
}

int NetworkCredentials::effectivePort(std::string_view scheme, std::optional<int> port) {
    if (port) return *port;
    return lowered(std::string(scheme)) == "https" ? 443 : 80;
}

void NetworkCredentials::set(const std::string& url, NetworkCredential credential) {
    const std::optional<std::string> key = originKey(url);
    if (!key) return;
    std::lock_guard guard(lock);
    store().insert_or_assign(*key, std::move(credential));
}

std::optional<NetworkCredential> NetworkCredentials::forURL(const std::string& url) {
    const std::optional<std::string> key = originKey(url);
    if (!key) return std::nullopt;
    std::lock_guard guard(lock);
    const auto found = store().find(*key);
    if (found == store().end()) return std::nullopt;
    // A copy made under the lock, so it stays valid after a later set or removeAll.
    return found->second;
}

void NetworkCredentials::removeAll() {
    std::lock_guard guard(lock);
    store().clear();
}

std::string NetworkCredentials::authenticatedURL(const std::string& url) {
    const std::optional<NetworkCredential> credential = forURL(url);
    const std::optional<Authority> authority = authorityOf(url);
    if (!credential || !authority || credential->user.empty()) return url;
    std::size_t hostStart = authority->start;
    // Searching back from the authority's end keeps an '@' in the path or query from being taken
    // for the divider.
    const std::size_t at = url.rfind('@', authority->end == 0 ? 0 : authority->end - 1);
    if (at != std::string::npos && at >= authority->start && at < authority->end)
        hostStart = at + 1;
    std::string userInfo = escaped(credential->user);
    if (!credential->password.empty()) userInfo += ":" + escaped(credential->password);
    return url.substr(0, authority->start) + userInfo + "@" + url.substr(hostStart);
}

}  // namespace mirl::platform::http
