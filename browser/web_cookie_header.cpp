#include "browser/web_cookie_header.h"

#include <algorithm>
#include <cctype>

namespace mirl {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool domainMatches(const std::string& cookieDomain, const std::string& host) {
    const std::string domain = lowercased(cookieDomain);
    if (domain.empty()) return false;
    if (domain.front() != '.') return domain == host;
    const std::string bare = domain.substr(1);
    return host == bare || (host.size() > domain.size() && host.ends_with(domain));
}

bool pathMatches(const std::string& cookiePath, const std::string& requestPath) {
    const std::string path = cookiePath.empty() ? "/" : cookiePath;
    if (requestPath == path) return true;
    if (!requestPath.starts_with(path)) return false;
    return path.back() == '/' || requestPath[path.size()] == '/';
}

bool fitsOnOneLine(const WebCookie& cookie) {
    const auto safe = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(),
                            [](unsigned char c) { return c < 0x20 || c == 0x7f || c == ';'; });
    };
    return !cookie.name.empty() && cookie.name.find('=') == std::string::npos &&
           safe(cookie.name) && safe(cookie.value);
}

}  // namespace

std::string WebCookieHeader::forRequest(const std::vector<WebCookie>& cookies,
                                        const std::string& host, const std::string& path,
                                        bool secureRequest) {
    const std::string requestHost = lowercased(host);
    const std::string requestPath = path.empty() ? "/" : path;
    std::vector<const WebCookie*> matching;
    for (const auto& cookie : cookies) {
        if (cookie.secure && !secureRequest) continue;
        if (!domainMatches(cookie.domain, requestHost)) continue;
        if (!pathMatches(cookie.path, requestPath)) continue;
        if (!fitsOnOneLine(cookie)) continue;
        matching.push_back(&cookie);
    }
    std::stable_sort(matching.begin(), matching.end(), [](const WebCookie* a, const WebCookie* b) {
        return a->path.size() > b->path.size();
    });
    std::string header;
    for (const WebCookie* cookie : matching) {
        if (!header.empty()) header += "; ";
        header += cookie->name + "=" + cookie->value;
    }
    return header;
}

}  // namespace mirl
