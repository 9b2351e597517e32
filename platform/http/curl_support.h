#pragma once

// What the layer's libcurl transfers share: the schemes they may load, how
// header lines and ranges are written and read, and libcurl's failures as
// HttpErrors. Internal to platform/http.

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_error.h"
#include "platform/http/http_request.h"

namespace mirl::platform::http::curl_support {

// Only the web: a file:// or any other scheme, given or redirected to, is
// refused so a remote server cannot make us read local files.
inline constexpr const char* kAllowedProtocols = "http,https";

std::string_view trimmed(std::string_view text);
// "first-last" or "first-".
std::string rangeText(const ByteRange& range);
// Appends "Name: value" lines; false when out of memory.
bool appendHeaders(curl_slist*& list,
                   const std::vector<std::pair<std::string, std::string>>& headers);
// The user name and password kept for the URL's origin, if any, for this
// transfer alone (libcurl gives them to no other host a redirect leads to);
// false when libcurl refuses an option. `given` says whether there was one.
bool setStoredLogin(CURL* easy, const std::string& url, bool* given = nullptr);
// The hosts no proxy is asked for: the desktop's list ("no_proxy") and
// this machine, whose servers (the hand-off proxy, a local caption
// service) a proxy elsewhere cannot reach.
std::string hostsWithoutProxy();
// A transport failure other than a cancellation or a size cap. libcurl's
// generic text, not its error buffer: that one may carry the host or URL,
// and these texts get logged.
HttpError transportError(CURLcode code);

}  // namespace mirl::platform::http::curl_support
