#pragma once
// User names and passwords for network media, kept beside the URLs rather
// than in them: a player's URL (and so its history, logs and the media
// controls) never carries a password. Only the request to the server the
// credentials were given for carries them, and only when its scheme, host
// and port (the effective one: 80 for http, 443 for https when none is
// given) match exactly. In memory only; thread-safe.
#include <optional>
#include <string>
#include <string_view>

namespace mirl::platform::http {

struct NetworkCredential {
    std::string user;
    std::string password;
    bool operator==(const NetworkCredential&) const = default;
};

class NetworkCredentials {
  public:
    // For every later request to the URL's origin (http and https only).
    static void set(const std::string& url, NetworkCredential credential);
    static std::optional<NetworkCredential> forURL(const std::string& url);
    static void removeAll();

    // The URL as handed to the network library: with the origin's user
    // name and password in its user-information part when there are any.
    static std::string authenticatedURL(const std::string& url);

    // "https://host:443" for "https://host/a"; none for another scheme or
    // text that is no URL.
    static std::optional<std::string> originKey(const std::string& url);
    // The port written in a URL, else the scheme's: 443 for https, 80 for
    // any other. Saved passwords are kept under it too.
    static int effectivePort(std::string_view scheme, std::optional<int> port);
};

}  // namespace mirl::platform::http
