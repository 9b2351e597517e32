/*
 * Turns the text of a URL into a `URLSchemeRequest` without opening anything itself. Text whose
 * scheme is not written exactly as "mirl" is passed on whole as typed text. A mirl URL has its
 * host and query checked and its query split into items, which are then used twice: through a map
 * for "url" and the two window flags, and as an ordered list for the playback properties. The
 * allow list decides whether a property lands among the accepted or the refused ones.
 */
#include "app/url_scheme_request.h"

#include <map>
#include <set>

#include "app/playback_option_argument.h"
#include "foundation/logger.h"
#include "foundation/url.h"

namespace mirl {

namespace {

// `value` is empty for a name without "=", but an empty string for "name=". `parse` skips a
// playback item in the first case and keeps it in the second.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};

// Items split at "&", name and value at the first "="; escapes decoded once,
// "+" left as it is.
std::vector<QueryItem> queryItems(const std::string& query) {
    std::vector<QueryItem> items;
    std::size_t start = 0;
    // `<=` allows one last pass with an empty piece, which is dropped. For "a=1&" `start` goes 0,
    // 4, 5, and 5 is past the size of 4, so the loop ends.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        // Cutting comes before decoding, so an escaped separator stays in its value: "url=a%26b"
        // is one item with the value "a&b".
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const auto equals = piece.find('=');
            if (equals == std::string::npos) {
                items.push_back({URL::percentDecoded(piece), std::nullopt});
            } else {
                items.push_back({URL::percentDecoded(piece.substr(0, equals)),
                                 URL::percentDecoded(piece.substr(equals + 1))});
            }
        }
        start = end + 1;
    }
    return items;
}

// The scheme exactly as written ("MIRL://" is not ours); empty without one.
std::string writtenScheme(const std::string& text) {
    // A ":" counts only if it comes before any "/", "?" or "#", so "/tmp/a:b" has no scheme.
    const auto end = text.find_first_of(":/?#");
    if (end == std::string::npos || text[end] != ':') return "";
    return text.substr(0, end);
}

}  // namespace

// The name is compared exactly, with the "playback_" prefix already removed; whatever is not
// listed is refused.
bool URLSchemeRequest::isAllowedProperty(const std::string& name) {
    // Nothing that changes what is kept about the user (saved positions,
    // resuming), where requests go (headers, referrer, agent) or which
    // device plays.
    static const std::set<std::string> allowed = {"volume",
                                                  "mute",
                                                  "speed",
                                                  "pause",
                                                  "start",
                                                  "loop-file",
                                                  "vid",
                                                  "aid",
                                                  "sid",
                                                  "secondary-sid",
                                                  "sub-delay",
                                                  "secondary-sub-delay",
                                                  "audio-delay",
                                                  "sub-scale",
                                                  "sub-pos",
                                                  "secondary-sub-pos",
                                                  "sub-visibility",
                                                  "secondary-sub-visibility"};
    return allowed.contains(name);
}

// `kind` stays `none` until the last check has passed, so each early return on a mirl URL hands
// back a request that opens nothing.
URLSchemeRequest URLSchemeRequest::parse(const std::string& text) {
    URLSchemeRequest request;
    Logger::log("Parsing URL " + Logger::privacySafeURL(text), Logger::Level::debug);
    const bool ours = writtenScheme(text) == "mirl";
    // Text without a scheme is a relative reference, which parses as well.
    const auto url = URL::parse(text);
    // Other text gets a second try behind a made-up scheme and is given up only if that fails too.
    // A mirl text gets no second try, so past this point `url` is set for it, which the
    // dereferences below rely on.
    if (!url && (ours || !URL::parse("relative:" + text))) {
        Logger::log("Cannot parse URL using URLComponents", Logger::Level::warning);
        return request;
    }
    if (!ours) {
        request.kind = Kind::typedText;
        request.url = text;
        return request;
    }
    if (!url->host() || (*url->host() != "open" && *url->host() != "weblink")) return request;
    if (!url->query()) return request;
    const auto items = queryItems(*url->query());
    std::map<std::string, std::string> values;
    // `emplace` keeps the first value of a repeated name: "url=a&url=b" gives "a".
    for (const auto& item : items) values.emplace(item.name, item.value.value_or(""));
    const auto found = values.find("url");
    if (found == values.end() || found->second.empty()) {
        Logger::log("Cannot find parameter \"url\", stopped", Logger::Level::debug);
        return request;
    }
    request.kind = Kind::open;
    request.url = found->second;
    // A missing item reads as an empty string and so as false; only "1" turns a flag on, not
    // "true" or "yes".
    request.newWindow = values["new_window"] == "1";
    request.fullScreen = values["full_screen"] == "1";
    // Walks the list rather than the map, which would sort the names and drop repeated ones.
    for (const auto& item : items) {
        const auto property = PlaybackOptionArgument::optionName(item.name, "playback_");
        if (!property || !item.value) continue;
        if (isAllowedProperty(*property)) {
            request.playbackProperties.emplace_back(*property, *item.value);
        } else {
            Logger::log("Refused playback option from a URL: " + *property, Logger::Level::warning);
            // A refusal does not cancel the request; the URL still opens with the properties that
            // were accepted.
            request.refusedProperties.push_back(*property);
        }
    }
    return request;
}

}  // namespace mirl
