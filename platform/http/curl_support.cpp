/*
 * Small helpers that keep no state between calls: they prepare header, range, proxy and login
 * values for a transfer and turn libcurl's result codes into HttpErrors.
 */
#include "platform/http/curl_support.h"

#include <cstdlib>
#include <optional>

#include "platform/http/network_credentials.h"

namespace mirl::platform::http::curl_support {

// Line ends are cut only at the back, so "\t a b\r\n" gives "a b". The result points into the
// caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string rangeText(const ByteRange& range) {
    std::string text = std::to_string(range.first) + "-";
    // Tests presence and not the value, so a last byte of 0 still gives "0-0".
    if (range.last) text += std::to_string(*range.last);
    return text;
}

std::string hostsWithoutProxy() {
    const char* desktop = std::getenv("no_proxy");
    if (!desktop || !*desktop) desktop = std::getenv("NO_PROXY");
    std::string hosts = desktop && *desktop ? std::string(desktop) + "," : std::string();
    return hosts + "127.0.0.1,localhost,::1";
}

bool appendHeaders(curl_slist*& list,
                   const std::vector<std::pair<std::string, std::string>>& headers) {
    for (const auto& [name, value] : headers) {
        const std::string line = name + ": " + value;
        curl_slist* extended = curl_slist_append(list, line.c_str());
        // On failure the old list is untouched and still the caller's to free; assigning the null
        // result to it would leak the lines added so far.
        if (!extended) return false;
        list = extended;
    }
    return true;
}

bool setStoredLogin(CURL* easy, const std::string& url, bool* given) {
    const std::optional<NetworkCredential> login = NetworkCredentials::forURL(url);
    // Set before any option is tried, so it can be true although the function returns false.
    if (given) *given = login.has_value();
    // Having no login is a success; false is left for a refused option. libcurl copies the strings
    // set below, so they may go when this returns.
    if (!login) return true;
    // Given on the server's challenge, in the scheme it asks for, as
    // playback of the same address does.
    return curl_easy_setopt(easy, CURLOPT_USERNAME, login->user.c_str()) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_PASSWORD, login->password.c_str()) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST) == CURLE_OK;
}

HttpError transportError(CURLcode code) {
    using Kind = HttpError::Kind;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError(Kind::timedOut);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpError(Kind::unreachable, curl_easy_strerror(code));
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpError(Kind::refusedScheme);
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpError(Kind::tooManyRedirects);
        // Aborts by a callback would land here as a plain failure too, so a caller has to sort out
        // its own cancellations and size caps first.
        default:
            return HttpError(Kind::failed, curl_easy_strerror(code));
    }
}

}  // namespace mirl::platform::http::curl_support
