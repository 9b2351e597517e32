#include "network-media/http_proxy_address.h"

#include <algorithm>
#include <cctype>

#include "foundation/localization.h"

namespace mirl {

namespace {

// The cast matters: isspace is undefined for a negative char, which bytes beyond ASCII can be.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

// The dot admits an IPv4 tail, as in ::ffff:10.0.0.1. A zone suffix such as %eth0 is refused.
bool isIPv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

// Returns the empty result itself, so a caller can refuse in a single return. The reason may be
// null, and it is written only on refusal.
std::optional<std::string> refuse(std::string* reason, const std::string& key,
                                  const std::string& english) {
    if (reason) *reason = Localization::string(key, english);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> HttpProxyAddress::environmentValue(std::string_view setting,
                                                              std::string* reason) {
    std::string_view rest = trimmed(setting);
    if (rest.empty()) {
        return refuse(reason, "preference.http_proxy_empty", "No proxy address is given.");
    }
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        std::string name(rest.substr(0, scheme));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name != "http") {
            return refuse(reason, "preference.http_proxy_scheme",
                          "The proxy must be an HTTP proxy: write host:port or "
                          "http://host:port.");
        }
        rest.remove_prefix(scheme + 3);
        if (rest.find("://") != std::string_view::npos) {
            return refuse(reason, "preference.http_proxy_twice",
                          "The proxy address names its scheme twice.");
        }
    }
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Outer blanks are already trimmed, so this finds those inside, the login included.
    if (std::any_of(rest.begin(), rest.end(), [](char c) { return isBlank(c); })) {
        return refuse(reason, "preference.http_proxy_blank",
                      "A proxy address has no spaces in it.");
    }
    if (rest.find_first_of("/?#") != std::string_view::npos) {
        return refuse(reason, "preference.http_proxy_path",
                      "A proxy address ends after its port: write host:port.");
    }
    // The last @ separates the login, so user:p@ss@host:80 splits into user:p@ss@ and host:80. The
    // login keeps its @ for the final joining.
    const auto at = rest.rfind('@');
    const std::string_view login = at == std::string_view::npos ? "" : rest.substr(0, at + 1);
    std::string_view hostPort = at == std::string_view::npos ? rest : rest.substr(at + 1);

    std::string_view host;
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for only after the closing
    // bracket. [::1]:8080 gives the host ::1 and the port 8080; without a port, the range check at
    // the end refuses it.
    if (hostPort.starts_with('[')) {
        const auto close = hostPort.find(']');
        if (close == std::string_view::npos) {
            return refuse(reason, "preference.http_proxy_host",
                          "The proxy's host is not a host name or an IP address.");
        }
        host = hostPort.substr(1, close - 1);
        const auto after = hostPort.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return refuse(reason, "preference.http_proxy_host",
                          "The proxy's host is not a host name or an IP address.");
        }
        port = after.empty() ? after : after.substr(1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isIPv6Character)) {
            return refuse(reason, "preference.http_proxy_host",
                          "The proxy's host is not a host name or an IP address.");
        }
    } else {
        // An IPv6 address without brackets fails here: ::1:8080 splits at the last colon, and the
        // host ::1 holds colons that isHostCharacter rejects.
        const auto colon = hostPort.rfind(':');
        host = hostPort.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon + 1);
        if (host.empty()) {
            return refuse(reason, "preference.http_proxy_no_host",
                          "The proxy address has no host name.");
        }
        if (!std::all_of(host.begin(), host.end(), isHostCharacter) || host.front() == '.' ||
            host.front() == '-') {
            return refuse(reason, "preference.http_proxy_host",
                          "The proxy's host is not a host name or an IP address.");
        }
        if (colon == std::string_view::npos) {
            return refuse(reason, "preference.http_proxy_no_port",
                          "The proxy address needs its port, as in host:8080.");
        }
    }
    // Digits alone rule out the signs and leading blanks that stol would accept, and five of them
    // at most cannot overflow a long. Anything else becomes 0 and falls to the range check, as
    // does the empty port of "host:".
    const bool digits =
        !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    const long number = digits ? std::stol(std::string(port)) : 0;
    if (number < 1 || number > 65535) {
        return refuse(reason, "preference.http_proxy_port",
                      "The proxy's port must be a number from 1 to 65535.");
    }
    return "http://" + std::string(login) + std::string(hostPort);
}

}  // namespace mirl
