/*
 * Recognises video identifiers and short-link hosts by scanning text, without any network request.
 * The two extractors are independent: one searches path and query together for a token of fixed
 * length, the other tries the path components first and then the query. Each gives none when
 * nothing fits. The short-link test passes its own domain table to the general domain matcher,
 * which other callers can use with their own lists.
 */
#include "browser/bilibili_resolver.h"

#include <array>
#include <cctype>
#include <string_view>

#include "foundation/string_extensions.h"

namespace mirl {

namespace {

constexpr std::array<std::string_view, 2> shortLinkDomains = {"b23.tv", "bili2233.cn"};

bool isAlphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string pathAndQuery(const URL& url) {
    return url.percentEncodedPath() + "?" + url.query().value_or("");
}

}  // namespace

std::optional<std::string> BilibiliResolver::extractBVID(const URL& url) {
    const std::string text = pathAndQuery(url);
    for (auto at = text.find("BV"); at != std::string::npos; at = text.find("BV", at + 1)) {
        // A "BV" in the middle of a longer word does not count.
        if (at > 0 && isAlphanumeric(text[at - 1])) continue;
        std::size_t end = at + 2;
        while (end < text.size() && isAlphanumeric(text[end])) ++end;
        // The whole run must be 12 long, so a longer one is rejected, not cut. In
        // "/video/BV1xx411c7mD" at is 7 and end is 19, which fits.
        if (end - at == 12) return text.substr(at, 12);
    }
    return std::nullopt;
}

std::optional<std::string> BilibiliResolver::extractAID(const URL& url) {
    const std::string& path = url.percentEncodedPath();
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view piece = std::string_view(path).substr(start, end - start);
        // The size check keeps a bare "av" from passing as an identifier with no digits.
        // "/video/av170001" gives "170001".
        if (piece.size() > 2 && (piece.starts_with("av") || piece.starts_with("AV"))) {
            const std::string_view digits = piece.substr(2);
            bool allDigits = true;
            for (char c : digits)
                allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
            if (allDigits) return std::string(digits);
        }
        start = end + 1;
    }
    // The added "&" lets the first item match like later ones, while "xaid=5" does not. Only the
    // first "aid" is read, up to its first non-digit: "p=2&aid=42x" gives "42".
    const std::string query = "&" + url.query().value_or("");
    const auto at = query.find("&aid=");
    if (at == std::string::npos) return std::nullopt;
    std::size_t end = at + 5;
    while (end < query.size() && std::isdigit(static_cast<unsigned char>(query[end]))) ++end;
    if (end == at + 5) return std::nullopt;
    return query.substr(at + 5, end - at - 5);
}

bool BilibiliResolver::isShortLink(const URL& url) {
    return url.host() && isWithinDomains(*url.host(), shortLinkDomains);
}

// Only the host is lowercased, so the domains must be given in lower case.
bool BilibiliResolver::isWithinDomains(const std::string& host,
                                       std::span<const std::string_view> domains) {
    const std::string lower = lowercased(host);
    for (std::string_view domain : domains) {
        if (lower == domain) return true;
        // The dot check keeps lookalikes out: "m.b23.tv" has a dot before the domain and matches,
        // "xb23.tv" has an "x" there and does not.
        if (lower.size() > domain.size() && lower.ends_with(domain) &&
            lower[lower.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace mirl
