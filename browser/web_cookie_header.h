#pragma once

#include <string>
#include <vector>

namespace mirl {

// One cookie of a page as the web engine's store holds it.
struct WebCookie {
    std::string name;
    std::string value;
    // With a leading dot for a domain cookie; without, the cookie goes to
    // this host only.
    std::string domain;
    std::string path;
    bool secure = false;
};

// The "Cookie" header a browser would send with a request: the cookies whose
// domain, path and secure flag match, longest path first, as
// "name=value; name=value". A cookie that could break the header line is
// left out.
class WebCookieHeader {
  public:
    WebCookieHeader() = delete;

    static std::string forRequest(const std::vector<WebCookie>& cookies, const std::string& host,
                                  const std::string& path, bool secureRequest);
};

}  // namespace mirl
