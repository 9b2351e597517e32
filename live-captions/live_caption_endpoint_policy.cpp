/*
 * Decides which service addresses may be used, builds the request URLs under them and checks
 * header values. An address is parsed first and then validated against both the parsed URL and its
 * original text, because the parser may normalise details the rules depend on. Refusals are thrown
 * as LiveCaptionServiceError, while the loopback checks only answer true or false.
 */
#include "live-captions/live_caption_endpoint_policy.h"

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

// With keepEmpty, "a..b" split at dots gives "a", "" and "b"; without it the empty piece is
// dropped.
std::vector<std::string> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        const auto piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (keepEmpty || !piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

// The host as the user wrote it: the parser would turn 127.0.0.01 into
// 127.0.0.1, and only the dotted-quad form counts as loopback.
std::string writtenHost(const std::string& text) {
    const auto scheme = text.find("://");
    if (scheme == std::string::npos) return {};
    const auto start = scheme + 3;
    auto authority = text.substr(start, text.find_first_of("/?#", start) - start);
    // The last "@" ends the user part, so an "@" inside the user part is not taken for the start
    // of the host.
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    // Brackets are handled before the port is cut off, since an IPv6 address contains colons
    // itself: "[::1]:9000" gives "::1".
    if (authority.starts_with("[")) return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.find(':'));
}

}  // namespace

void LiveCaptionEndpointPolicy::validate(const URL& url) {
    const auto& text = url.absoluteString();
    if (url.scheme().empty()) throw LiveCaptionServiceError::invalidBaseURL(text);
    const std::string host = lowercased(writtenHost(text));
    if (!url.host() || host.empty()) throw LiveCaptionServiceError::invalidBaseURL(text);
    // A bare "?" or "#" counts as present, whatever the parser makes of it.
    if (url.user() || url.password() || url.query() || url.fragment() ||
        text.find_first_of("?#") != std::string::npos) {
        throw LiveCaptionServiceError::invalidBaseURL(text);
    }
    if (url.scheme() == "https") return;
    if (url.scheme() == "http" && isLoopbackHost(host)) return;
    throw LiveCaptionServiceError::insecureEndpoint(text);
}

URL LiveCaptionEndpointPolicy::validated(const std::string& text) {
    const auto url = URL::parse(text);
    if (!url) throw LiveCaptionServiceError::invalidBaseURL(text);
    validate(*url);
    return *url;
}

bool LiveCaptionEndpointPolicy::isLoopbackHost(std::string_view hostText) {
    const auto host = lowercased(std::string(hostText));
    if (host == "localhost" || host == "localhost." || host == "::1") return true;
    if (isIPv4LoopbackAddress(host)) return true;
    // An IPv4 address mapped into IPv6: the 7 characters of the prefix are skipped and the rest
    // must pass the dotted-quad check.
    if (host.starts_with("::ffff:")) return isIPv4LoopbackAddress(std::string_view(host).substr(7));
    return false;
}

bool LiveCaptionEndpointPolicy::isIPv4LoopbackAddress(std::string_view text) {
    // Empty pieces are kept so that "127.0.0.1." counts five pieces and fails, instead of passing
    // as four.
    const auto pieces = split(text, '.', true);
    if (pieces.size() != 4) return false;
    int first = -1;
    for (const auto& piece : pieces) {
        // At most three digits also keeps the value at 999 or below, so the sum cannot overflow.
        if (piece.empty() || piece.size() > 3) return false;
        // A lone "0" is fine but "01" is not, as some address parsers read a leading zero as
        // octal.
        if (piece.size() > 1 && piece[0] == '0') return false;
        int value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        // -1 marks that no piece has been read yet; the whole 127.x.x.x range is accepted, not
        // just 127.0.0.1.
        if (first < 0) first = value;
    }
    return first == 127;
}

std::vector<std::string> pathComponents(LiveCaptionOpenAIEndpoint endpoint) {
    if (endpoint == LiveCaptionOpenAIEndpoint::transcriptions) return {"audio", "transcriptions"};
    return {"chat", "completions"};
}

std::string url(LiveCaptionOpenAIEndpoint endpoint, const URL& base) {
    // Dropping empty pieces makes a trailing slash irrelevant to the comparison below.
    const auto components = split(base.percentEncodedPath(), '/', false);
    const auto suffix = pathComponents(endpoint);
    // The size check must come first, or the iterator would point before the beginning for a short
    // path.
    if (components.size() >= suffix.size() &&
        std::equal(suffix.begin(), suffix.end(), components.end() - suffix.size())) {
        return base.absoluteString();
    }
    std::string text = base.absoluteString();
    while (text.ends_with("/")) text.pop_back();
    if (components.empty() || lowercased(components.back()) != "v1") text += "/v1";
    for (const auto& component : suffix) text += "/" + component;
    return text;
}

std::string LiveCaptionRequestValidation::metadataValue(std::string_view value,
                                                        const std::string& field,
                                                        std::size_t maximumLength) {
    const auto cleaned = live_caption_text::trimmed(value);
    // The length is counted in characters after trimming, and a value exactly at the limit passes.
    // Line breaks at the ends are trimmed away, so only inner ones are refused; they would split a
    // header line.
    if (cleaned.empty() || live_caption_text::characterCount(cleaned) > maximumLength ||
        cleaned.find_first_of("\r\n") != std::string::npos) {
        throw LiveCaptionServiceError::invalidRequest("Caption " + field + " is invalid.");
    }
    return cleaned;
}

}  // namespace mirl
