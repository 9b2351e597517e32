/*
 * Reads playlist text line by line into variants or segments, then turns a finished media playlist
 * into the plan a save follows. Tags do not stand alone: a key, a byte range, a sequence number or
 * a bandwidth is remembered until an address line uses it. Failures leave as HLSError, with
 * malformed numbers reported as notAPlaylist. Whether the playlist has ended and has segments is
 * checked only when the plan is made, since a multivariant playlist has neither.
 */
#include "network-media/hls_playlist_parser.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

#include "foundation/string_extensions.h"
#include "network-media/hls_error.h"

namespace mirl {

namespace {

// The value of one attribute of a tag's attribute list, quotes removed.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    // `at` stands on the separator before a name: first the tag's colon, then a comma. For URI in
    // `#EXT-X-KEY:METHOD=AES-128,URI="a,b"` the first round reads METHOD and stops at the comma,
    // the second reads a,b.
    std::size_t at = tag.find(':');
    while (at != std::string_view::npos && at < tag.size()) {
        const std::size_t start = at + 1;
        const std::size_t equals = tag.find('=', start);
        if (equals == std::string_view::npos) return std::nullopt;
        std::size_t end;
        std::string value;
        // A quoted value runs to its closing quote, so commas and equals signs inside it do not
        // split the list.
        if (equals + 1 < tag.size() && tag[equals + 1] == '"') {
            const auto close = tag.find('"', equals + 2);
            if (close == std::string_view::npos) return std::nullopt;
            value = tag.substr(equals + 2, close - equals - 2);
            end = close + 1;
        } else {
            end = std::min(tag.find(',', equals), tag.size());
            value = tag.substr(equals + 1, end - equals - 1);
        }
        // The whole name is compared, so AVERAGE-BANDWIDTH does not answer a request for
        // BANDWIDTH.
        if (tag.substr(start, equals - start) == name) return value;
        at = end < tag.size() ? tag.find(',', end) : std::string_view::npos;
    }
    return std::nullopt;
}

std::string resolved(std::string_view reference, const URL& base) {
    const auto url = URL::parse(reference, base);
    // A reference that does not parse is kept as written instead of failing the playlist here.
    return url ? url->absoluteString() : std::string(reference);
}

// Expects 0x and 32 hex digits, 34 characters in all. A missing IV arrives as an empty string and
// gives none, which makes ivFor use the sequence number.
std::optional<std::array<std::uint8_t, 16>> parseIV(const std::string& text) {
    if (text.size() != 34 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X")) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Each round reads one pair: i = 0 takes characters 2 and 3, i = 15 takes 32 and 33. A
        // pair that does not start as a number throws, and parse() reports notAPlaylist.
        iv[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 + 2 * i, 2), nullptr, 16));
    }
    return iv;
}

// "length[@offset]"; the offset defaults to where the previous range ended.
platform::http::ByteRange parseByteRange(const std::string& text, std::uint64_t& next) {
    const auto at = text.find('@');
    const std::uint64_t length = std::stoull(text.substr(0, at));
    const std::uint64_t offset = at == std::string::npos ? next : std::stoull(text.substr(at + 1));
    // An empty range, or one past the largest offset, names no bytes.
    if (length == 0 || offset > std::numeric_limits<std::uint64_t>::max() - length) {
        // Must be a std::logic_error, the type parse() translates.
        throw std::out_of_range("byte range");
    }
    // "1000@200" returns 200 to 1199 and sets next to 1200; a following "500" then returns 1200 to
    // 1699. The last byte is inclusive, so a length of 0 would have no valid end.
    next = offset + length;
    return {offset, offset + length - 1};
}

}  // namespace

HLSPlaylistParser::Parsed HLSPlaylistParser::parse(std::string_view text, const URL& base) {
    // A number that does not read as one makes the text no playlist of ours.
    try {
        return parseLines(text, base);
    } catch (const std::logic_error&) {
        // The number conversions throw invalid_argument or out_of_range, both logic errors.
        // HLSError derives from std::exception directly, so one thrown by parseLines passes by
        // with its own kind.
        throw HLSError(HLSError::Kind::notAPlaylist);
    }
}

HLSPlaylistParser::Parsed HLSPlaylistParser::parseLines(std::string_view text, const URL& base) {
    Parsed parsed;
    // Stays in force for the segments after it until another key tag, while a byte range serves a
    // single segment.
    std::optional<HLSKey> key;
    std::optional<platform::http::ByteRange> range;
    // The bandwidth of the #EXT-X-STREAM-INF whose address comes next.
    bool variantPending = false;
    std::uint64_t variantBandwidth = 0;
    std::uint64_t sequence = 0, nextOffset = 0;
    bool first = true;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack its newline; the rest of the text is then consumed, which ends
        // the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (first) {
            if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            if (!line.starts_with("#EXTM3U")) throw HLSError(HLSError::Kind::notAPlaylist);
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const std::string tag(line);
        if (tag.starts_with("#EXT-X-STREAM-INF:")) {
            // A variant without a bandwidth counts as 0, so resolvePlan prefers one that states a
            // higher figure.
            variantBandwidth = std::stoull(attribute(tag, "BANDWIDTH").value_or("0"));
            variantPending = true;
        } else if (tag.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
            // It numbers the first segment: once segments came, it is too late
            // to renumber them (and their IVs).
            if (parsed.segments.empty()) sequence = std::stoull(tag.substr(22));
        } else if (tag.starts_with("#EXT-X-KEY:")) {
            const auto method = attribute(tag, "METHOD").value_or("NONE");
            if (method == "NONE") {
                // Segments after this tag are in the clear; those already read keep the key copied
                // into them.
                key.reset();
            } else if (method != "AES-128") {
                throw HLSError(HLSError::Kind::unsupportedEncryption, method);
            } else {
                key = HLSKey{resolved(attribute(tag, "URI").value_or(""), base),
                             parseIV(attribute(tag, "IV").value_or(""))};
            }
        } else if (tag.starts_with("#EXT-X-MAP:")) {
            HLSSegment init;
            init.url = resolved(attribute(tag, "URI").value_or(""), base);
            if (const auto bytes = attribute(tag, "BYTERANGE")) {
                // A map's range without an offset starts at 0. Its own counter keeps it from
                // moving nextOffset, which belongs to the media segments.
                std::uint64_t from = 0;
                init.range = parseByteRange(*bytes, from);
            }
            // The key in force at this line applies, not one that a later tag sets.
            init.key = key;
            parsed.initSegment = init;
        } else if (tag.starts_with("#EXT-X-BYTERANGE:")) {
            range = parseByteRange(tag.substr(17), nextOffset);
        } else if (tag.starts_with("#EXT-X-ENDLIST")) {
            parsed.ended = true;
        } else if (!tag.starts_with('#')) {
            // Tags between the stream tag and its address do not clear the pending state; the next
            // address line is the variant.
            if (variantPending) {
                parsed.variants.push_back({resolved(tag, base), variantBandwidth});
                variantPending = false;
            } else {
                // The two are equal only once the counter has stuck at its largest value. A
                // playlist starting at 18446744073709551615 may have one segment; a second would
                // share its number, and with it the derived IV.
                if (!parsed.segments.empty() && parsed.segments.back().sequence == sequence) {
                    throw std::out_of_range("media sequence");
                }
                parsed.segments.push_back({resolved(tag, base), range, sequence, key});
                if (sequence < std::numeric_limits<std::uint64_t>::max()) ++sequence;
                // The next segment is fetched whole unless it brings its own range tag.
                range.reset();
            }
        }
    }
    // Only empty text gets here with no first line read.
    if (first) throw HLSError(HLSError::Kind::notAPlaylist);
    return parsed;
}

HLSPlan HLSPlaylistParser::plan(const Parsed& media, std::string mediaURL) {
    // Checked before the segments, so a playlist that is both unfinished and empty is reported as
    // live.
    if (!media.ended) throw HLSError(HLSError::Kind::liveStream);
    if (media.segments.empty()) throw HLSError(HLSError::Kind::emptyPlaylist);
    std::string extension = "ts";
    // The first segment's address stands for the whole stream. An initialization segment decides
    // for mp4 whatever that address says, and an unknown extension leaves ts.
    const auto segment = URL::parse(media.segments.front().url);
    const auto segmentExtension = segment ? lowercased(segment->pathExtension()) : "";
    if (media.initSegment || segmentExtension == "m4s" || segmentExtension == "mp4") {
        extension = "mp4";
    } else if (segmentExtension == "aac") {
        extension = "aac";
    }
    return {std::move(mediaURL), media.segments, media.initSegment, extension};
}

}  // namespace mirl
