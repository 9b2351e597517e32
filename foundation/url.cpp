#include "foundation/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "foundation/string_extensions.h"
#include "foundation/url_character_set.h"

namespace mirl {
namespace {

struct HandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

// Any scheme, and the path exactly as written: dot segments are only
// removed when asked for (standardized, resolution).
constexpr unsigned kAsWritten = CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;
constexpr unsigned kAnyScheme = CURLU_NON_SUPPORT_SCHEME;

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Only characters a URL may hold unescaped ("#" included), and every "%"
// starting an escape.
bool holdsOnlyURLCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!URLCharacterSet::isURLAllowed(c) && c != '#') return false;
        if (c == '%' &&
            (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))) {
            return false;
        }
    }
    return true;
}

// libcurl takes any run of letters, digits, "+", "-" and "." before "://"
// for a scheme; a scheme begins with a letter ("1http://x" is no URL).
bool isScheme(std::string_view text) {
    const auto isSchemeCharacter = [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    };
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) &&
           std::all_of(text.begin(), text.end(), isSchemeCharacter);
}

// libcurl refuses a file URL whose path begins with a drive letter ("/e:/x",
// "/e:"), which Linux paths may well do: that colon is written escaped.
void escapeDriveLetter(std::string& path) {
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
        path[2] == ':' && (path.size() == 3 || path[3] == '/')) {
        path.replace(2, 1, "%3A");
    }
}

// RFC 3986's removal of "." and ".." segments; ".." never climbs above
// the root.
std::string withoutDotSegments(std::string_view path) {
    std::string output;
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const auto last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const auto next = path.find('/', 1);
            const auto segment = path.substr(0, next);
            output += segment;
            path.remove_prefix(segment.size());
        }
    }
    return output;
}

// The ":" that would end a scheme: one before any "/", "?" or "#".
std::size_t schemeColon(std::string_view text) {
    const auto colon = text.find(':');
    return colon < text.find_first_of("/?#") ? colon : std::string_view::npos;
}

// A reference whose first segment holds ":" without being a scheme
// ("1http://x", ".ts:a") is a relative path to a browser; libcurl would take
// it for an absolute URL, so it is resolved as "./" followed by it.
std::string asRelativeReference(std::string_view reference) {
    return (schemeColon(reference) != std::string_view::npos ? "./" : "") + std::string(reference);
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    const auto colon = text.find(':');
    if (!holdsOnlyURLCharacters(text) || colon == std::string_view::npos ||
        !isScheme(text.substr(0, colon))) {
        return std::nullopt;
    }
    if (text.substr(colon + 1).starts_with("//")) {
        return parseHierarchical(std::string(text), kAsWritten);
    }
    return parseOpaque(std::string(text), lowercased(std::string(text.substr(0, colon))));
}

std::optional<URL> URL::parseHierarchical(std::string text, unsigned flags) {
    const Handle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) {
        return std::nullopt;
    }
    URL url;
    url.text_ = std::move(text);
    url.hasAuthority_ = true;
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME).value_or("");
    url.user_ = part(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
    url.password_ = part(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    url.host_ = part(handle.get(), CURLUPART_HOST);
    if (const auto port = part(handle.get(), CURLUPART_PORT)) url.port_ = std::stoi(*port);
    url.path_ = part(handle.get(), CURLUPART_PATH).value_or("");
    // libcurl writes out the root path that "https://host" or
    // "https://host?q" leaves out; the path stays empty as written.
    const auto afterAuthority = url.text_.find_first_of("/?#", url.text_.find("//") + 2);
    if (afterAuthority == std::string::npos || url.text_[afterAuthority] != '/') url.path_.clear();
    url.query_ = part(handle.get(), CURLUPART_QUERY);
    url.fragment_ = part(handle.get(), CURLUPART_FRAGMENT);
    return url;
}

// A URL without an authority has no host to look up: its path runs to the
// first "?" or "#", its query to the "#".
URL URL::parseOpaque(std::string text, std::string scheme) {
    URL url;
    std::string_view rest = std::string_view(text).substr(scheme.size() + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path_ = std::string(rest);
    url.scheme_ = std::move(scheme);
    url.text_ = std::move(text);
    return url;
}

std::optional<URL> URL::parse(std::string_view reference, const URL& base) {
    if (!holdsOnlyURLCharacters(reference) || !base.hasAuthority_) return std::nullopt;
    if (auto absolute = parse(reference)) return absolute;
    // An absolute URL that does not parse ("http://h:port/") resolves to none.
    if (const auto colon = schemeColon(reference);
        colon != std::string_view::npos && isScheme(reference.substr(0, colon))) {
        return std::nullopt;
    }
    // A same-document reference keeps the whole base but its fragment
    // (libcurl would drop the base's last segment and query as well).
    if (reference.empty() || reference.front() == '#') {
        const std::string document = base.text_.substr(0, base.text_.find('#'));
        return parse(document + std::string(reference));
    }
    const Handle handle(curl_url());
    const std::string text = asRelativeReference(reference);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, base.text_.c_str(), kAnyScheme) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kAnyScheme) != CURLUE_OK) {
        return std::nullopt;
    }
    // The result passes the same checks as any text: what the type builds,
    // it parses.
    const auto resolved = part(handle.get(), CURLUPART_URL);
    return resolved ? parse(*resolved) : std::nullopt;
}

URL URL::fileURL(std::string_view path) {
    std::filesystem::path full(path);
    std::error_code error;
    if (full.is_relative()) full = std::filesystem::absolute(full, error);
    URL url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    url.path_ = URLCharacterSet::percentEncode(full.string(), URLCharacterSet::isPathAllowed);
    escapeDriveLetter(url.path_);
    url.text_ = "file://" + url.path_;
    return url;
}

std::string URL::percentDecoded(std::string_view text) {
    // libcurl reads a length of 0 as "up to the terminating NUL", which an
    // empty view need not have.
    if (text.empty()) return {};
    int length = 0;
    char* decoded =
        curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (!decoded) return std::string(text);
    std::string result(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return result;
}

std::string URL::path() const {
    std::string decoded = percentDecoded(path_);
    while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
    return decoded;
}

std::string URL::lastPathComponent() const {
    const std::string full = path();
    if (full.empty() || full == "/") return full;
    return full.substr(full.rfind('/') + 1);
}

std::string URL::pathExtension() const {
    const std::string name = lastPathComponent();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "/") return "";
    return name.substr(dot + 1);
}

std::size_t URL::pathStart() const {
    const auto afterAuthority = text_.find_first_of("/?#", text_.find("//") + 2);
    return afterAuthority == std::string::npos ? text_.size() : afterAuthority;
}

std::size_t URL::pathEnd() const {
    const auto end = text_.find_first_of("?#", pathStart());
    return end == std::string::npos ? text_.size() : end;
}

// Built from the text as written, so the authority stays exactly as given:
// libcurl would write a decoded host ("%96") back out as a raw byte.
URL URL::deletingLastPathComponent() const {
    if (!hasAuthority_) return *this;
    std::string folder = path_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder.erase(folder.rfind('/') + 1);
    if (folder.empty()) folder = "/";
    const auto url = parse(text_.substr(0, pathStart()) + folder);
    return url ? *url : *this;
}

URL URL::standardized() const {
    if (!hasAuthority_) return *this;
    const std::size_t start = pathStart(), end = pathEnd();
    const auto url = parse(text_.substr(0, start) +
                           withoutDotSegments(std::string_view(text_).substr(start, end - start)) +
                           text_.substr(end));
    return url ? *url : *this;
}

std::optional<std::string> URL::origin() const {
    if (!host_ || host_->empty()) return std::nullopt;
    return scheme_ + "://" + lowercased(*host_);
}

}  // namespace mirl
