/*
 * Rewrites an HLS playlist line by line, replacing the addresses it names with those a callback
 * supplies. Tag lines are matched by prefix and have their URI attribute replaced, while other
 * non-empty lines are addresses as a whole. Both paths meet in routed(), which resolves against
 * the base and asks the callback. Whatever it declines stays as written.
 */
#include "network-media/handoff_playlist_rewriter.h"

#include <algorithm>
#include <cctype>

#include "foundation/string_extensions.h"

namespace mirl {

namespace {

using Kind = HandoffPlaylistRewriter::Kind;

// The kind of what a tag's URI attribute names; none for a tag without one.
std::optional<Kind> attributeKind(std::string_view tag) {
    // The prefixes include the colon, so "#EXT-X-MEDIA:" does not match "#EXT-X-MEDIA-SEQUENCE:".
    for (const auto prefix : {"#EXT-X-KEY:", "#EXT-X-SESSION-KEY:"}) {
        if (tag.starts_with(prefix)) return Kind::key;
    }
    for (const auto prefix :
         {"#EXT-X-MEDIA:", "#EXT-X-I-FRAME-STREAM-INF:", "#EXT-X-RENDITION-REPORT:"}) {
        if (tag.starts_with(prefix)) return Kind::playlist;
    }
    for (const auto prefix : {"#EXT-X-MAP:", "#EXT-X-PART:", "#EXT-X-PRELOAD-HINT:"}) {
        if (tag.starts_with(prefix)) return Kind::media;
    }
    return std::nullopt;
}

// Gives nothing when the reference does not resolve, is not http(s), or the callback has no route
// for it.
std::optional<std::string> routed(std::string_view reference, const URL& base, Kind kind,
                                  const HandoffPlaylistRewriter::RouteFor& routeFor) {
    const auto target = URL::parse(reference, base);
    if (!target || (target->scheme() != "http" && target->scheme() != "https")) {
        return std::nullopt;
    }
    return routeFor(*target, kind);
}

std::string rewriteTag(std::string_view tag, Kind kind, const URL& base,
                       const HandoffPlaylistRewriter::RouteFor& routeFor) {
    // The attribute name must start an attribute, not end another one
    // ("XURI=" is not "URI=").
    std::size_t at = 0;
    while ((at = tag.find("URI=\"", at)) != std::string_view::npos) {
        if (at > 0 && tag[at - 1] != ',' && tag[at - 1] != ':') {
            // Steps past this match; otherwise find would return it forever.
            at += 5;
            continue;
        }
        const auto start = at + 5;
        const auto end = tag.find('"', start);
        if (end == std::string_view::npos) break;
        if (const auto proxy = routed(tag.substr(start, end - start), base, kind, routeFor)) {
            // The kept parts include both quotes, so only the address between them changes.
            return std::string(tag.substr(0, start)) + *proxy + std::string(tag.substr(end));
        }
        break;
    }
    return std::string(tag);
}

}  // namespace

std::string HandoffPlaylistRewriter::rewrite(std::string_view playlist, const URL& base,
                                             const RouteFor& routeFor) {
    std::string out;
    out.reserve(playlist.size() * 2);
    // Remembers a stream tag until the next address line, even across comments or blank lines
    // between them.
    bool variantFollows = false;
    while (!playlist.empty()) {
        const auto newline = playlist.find('\n');
        std::string_view line = playlist.substr(0, newline);
        playlist.remove_prefix(newline == std::string_view::npos ? playlist.size() : newline + 1);
        // Lines may end in CR LF or LF; the output uses LF, also after a last line that had none.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('#')) {
            if (line.starts_with("#EXT-X-STREAM-INF:")) variantFollows = true;
            const auto kind = attributeKind(line);
            out += kind ? rewriteTag(line, *kind, base, routeFor) : std::string(line);
        } else if (!line.empty()) {
            const auto kind = variantFollows ? Kind::playlist : Kind::media;
            variantFollows = false;
            out += routed(line, base, kind, routeFor).value_or(std::string(line));
        }
        out += '\n';
    }
    return out;
}

// Either sign is enough. Searching for "mpegurl" in lower case covers the various HLS types and
// any parameters after them.
bool HandoffPlaylistRewriter::isPlaylist(const URL& target, std::string_view contentType) {
    const auto extension = lowercased(target.pathExtension());
    if (extension == "m3u8" || extension == "m3u") return true;
    const auto type = lowercased(contentType);
    return type.find("mpegurl") != std::string::npos;
}

}  // namespace mirl
