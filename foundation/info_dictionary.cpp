/*
 * Answers questions about the running build from a map of text values: its version, type, date,
 * commit and website. Accessors either require a key, treating its absence as fatal, or return
 * nothing when it is missing. Keys about the build itself are prefixed with the bundle identifier,
 * so those lookups need that identifier first. Website values pass one common check before any
 * address is handed out, and the build date goes through a strict parser.
 */
#include "foundation/info_dictionary.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "foundation/logger.h"
#include "foundation/url.h"

namespace mirl {

// The values the build wrote, generated when the program was configured.
extern const std::map<std::string, std::string>& buildInfoValues();

InfoDictionary::InfoDictionary(std::map<std::string, std::string> dictionary)
    : dictionary_(std::move(dictionary)) {}

const InfoDictionary& InfoDictionary::shared() {
    // Keys the build could not fill (no git checkout, say) are absent.
    static const InfoDictionary& info = *new InfoDictionary([] {
        // Takes a copy, as the source map is const and the empty entries are erased next. Without
        // the erasure, optional() would return empty texts as if they were set.
        auto values = buildInfoValues();
        std::erase_if(values, [](const auto& entry) { return entry.second.empty(); });
        return values;
    }());
    return info;
}

// These spellings are also what buildType() compares with the configuration value, case included,
// so changing one changes which builds are recognised.
std::string InfoDictionary::rawValue(BuildType type) {
    switch (type) {
        case BuildType::beta:
            return "Beta";
        case BuildType::nightly:
            return "Nightly";
        case BuildType::release:
            return "Release";
        case BuildType::debug:
            return "Debug";
    }
    return "Nightly";
}

std::string InfoDictionary::description(BuildType type) {
    std::string text = rawValue(type);
    // std::toupper is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string InfoDictionary::required(const std::string& key) const {
    auto entry = dictionary_.find(key);
    // The next line dereferences the entry, so this relies on Logger::fatal not returning.
    if (entry == dictionary_.end()) Logger::fatal("Missing build information key " + key);
    return entry->second;
}

std::optional<std::string> InfoDictionary::optional(const std::string& key) const {
    auto entry = dictionary_.find(key);
    if (entry == dictionary_.end()) return std::nullopt;
    return entry->second;
}

std::optional<std::string> InfoDictionary::buildKey(const std::string& suffix) const {
    // The suffix brings its own dot: ".date" reads the bundle identifier followed by
    // ".build.date".
    return optional(bundleIdentifier() + ".build" + suffix);
}

std::pair<std::string, std::string> InfoDictionary::version() const {
    return {required("CFBundleShortVersionString"), required("CFBundleVersion")};
}

std::string InfoDictionary::bundleIdentifier() const { return required("CFBundleIdentifier"); }

std::string InfoDictionary::copyright() const { return required("NSHumanReadableCopyright"); }

std::optional<std::string> InfoDictionary::buildConfiguration() const {
    return buildKey(".configuration");
}

InfoDictionary::BuildType InfoDictionary::buildType() const {
    auto configuration = buildConfiguration();
    for (BuildType type :
         {BuildType::beta, BuildType::nightly, BuildType::release, BuildType::debug}) {
        if (configuration && *configuration == rawValue(type)) return type;
    }
    // A missing or unknown configuration counts as nightly.
    return BuildType::nightly;
}

std::optional<std::string> InfoDictionary::buildTypeIdentifier() const {
    BuildType type = buildType();
    // A release build has no label; the others give upper-case text such as "BETA".
    if (type == BuildType::release) return std::nullopt;
    return description(type);
}

std::optional<std::chrono::system_clock::time_point> InfoDictionary::buildDate() const {
    auto text = buildKey(".date");
    if (!text) return std::nullopt;
    // A malformed date gives the same empty result as a missing one.
    return parseISO8601(*text);
}

std::optional<std::string> InfoDictionary::buildBranch() const { return buildKey(".branch"); }

std::optional<std::string> InfoDictionary::buildSDK() const { return buildKey(".sdk"); }

std::optional<std::string> InfoDictionary::buildCommit() const { return buildKey(".commit"); }

std::optional<std::string> InfoDictionary::shortCommitSHA() const {
    auto commit = buildCommit();
    if (!commit) return std::nullopt;
    // substr stops at the end, so a shorter commit text is returned whole.
    return commit->substr(0, 7);
}

std::optional<std::string> InfoDictionary::buildXcode() const {
    auto value = buildKey(".xcode");
    if (!value) return std::nullopt;
    // Only four-character values are split: "1520" gives "15.2" and "0940" gives "9.4". A last
    // character other than 0 is kept, so "1521" gives "15.21". Other lengths are returned as they
    // are.
    if (value->size() != 4) return value;
    const std::string& v = *value;
    std::string major = v[0] == '0' ? v.substr(1, 1) : v.substr(0, 2);
    std::string minor = v[3] == '0' ? v.substr(2, 1) : v.substr(2, 2);
    return major + "." + minor;
}

std::optional<std::string> InfoDictionary::appStoreProductID() const {
    auto value = optional("MirlAppStoreID");
    if (!value) return std::nullopt;
    size_t first = value->find_first_not_of(" \t\r\n\v\f");
    // Covers an empty or all-blank value, so the digit check below has at least one character to
    // look at.
    if (first == std::string::npos) return std::nullopt;
    size_t last = value->find_last_not_of(" \t\r\n\v\f");
    std::string trimmed = value->substr(first, last - first + 1);
    for (char c : trimmed) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return trimmed;
}

namespace {

// Accepts https for any host, but plain http only for the local machine. An address without a
// host, or with a user or password, is refused.
std::optional<URL> websiteAddress(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto url = URL::parse(*text);
    if (!url || !url->host() || url->host()->empty() || url->user() || url->password())
        return std::nullopt;
    // The origin is the scheme, "://" and the host; skipping the scheme's length plus 3 leaves the
    // host, with the brackets of an IPv6 address still on it.
    const std::string host = url->origin()->substr(url->scheme().size() + 3);
    const bool loopback = host == "127.0.0.1" || host == "[::1]" || host == "localhost";
    if (url->scheme() == "https" || (url->scheme() == "http" && loopback)) return url;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> InfoDictionary::websiteURL() const {
    const auto url = websiteAddress(optional("MirlWebsiteURL"));
    if (!url) return std::nullopt;
    return url->absoluteString();
}

std::optional<std::string> InfoDictionary::websiteRootURL() const {
    const auto url = websiteAddress(optional("MirlWebsiteURL"));
    if (!url) return std::nullopt;
    // The host lower-cased, as browsers write it.
    std::string root = *url->origin();
    // The origin carries no port, so an explicit one is added here.
    if (url->port()) root += ":" + std::to_string(*url->port());
    return root + "/";
}

std::optional<std::string> InfoDictionary::websitePageURL(const std::string& page) const {
    const auto root = websiteRootURL();
    if (!root) return std::nullopt;
    // The address has a value here, because websiteRootURL() just accepted the same text.
    std::string path = websiteAddress(optional("MirlWebsiteURL"))->percentEncodedPath();
    while (!path.empty() && path.back() == '/') path.pop_back();
    // The root already ends in a slash. A path of "/docs/" is cut to "docs", so the page "help"
    // becomes "docs/help" after the root; an empty path adds no slash of its own.
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    return *root + (path.empty() ? "" : path + "/") + page;
}

std::optional<std::chrono::system_clock::time_point> InfoDictionary::parseISO8601(
    const std::string& text) {
    int year, month, day, hour, minute, second, consumed = 0;
    // %n stores the characters read but isn't counted as a conversion, hence 6. The length must be
    // 19, the sum of the full field widths and separators; a one-digit month would give 18 and be
    // refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &consumed) != 6 ||
        consumed != 19) {
        return std::nullopt;
    }
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::string rest = text.substr(19);
    long offsetSeconds = 0;
    // Z means UTC, so the offset stays zero.
    if (rest == "Z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' &&
               std::isdigit(static_cast<unsigned char>(rest[1])) &&
               std::isdigit(static_cast<unsigned char>(rest[2])) &&
               std::isdigit(static_cast<unsigned char>(rest[4])) &&
               std::isdigit(static_cast<unsigned char>(rest[5]))) {
        long hours = std::stol(rest.substr(1, 2)), minutes = std::stol(rest.substr(4, 2));
        offsetSeconds = (hours * 3600 + minutes * 60) * (rest[0] == '-' ? -1 : 1);
    } else {
        // A time without a zone, or with fractional seconds, is refused.
        return std::nullopt;
    }
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the machine's own time zone.
    std::time_t utc = timegm(&parts);
    // The offset is subtracted to reach UTC: 12:00 with "+02:00" has an offset of 7200 seconds and
    // becomes 10:00.
    return std::chrono::system_clock::from_time_t(utc - offsetSeconds);
}

}  // namespace mirl
