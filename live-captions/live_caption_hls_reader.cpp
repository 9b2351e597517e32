/*
 * Turns a time window of an HLS stream into a WAV file. The playlist is fetched, followed from
 * master to variant where needed, and parsed into segments with start times, sequence numbers,
 * keys and byte ranges. Those touching the window are downloaded in order, decrypted and joined in
 * memory, then written to a temporary file that the speech pipeline decodes. The functions share
 * no mutable state; a Scope carries the first URL and its headers through the fetches. A failing
 * step logs or returns nothing, which ends the whole extraction.
 */
#include "live-captions/live_caption_hls_reader.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "foundation/logger.h"
#include "foundation/string_extensions.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_speech_pipeline.h"
#include "live-captions/live_caption_temporary_files.h"
#include "live-captions/live_caption_text.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/crypto_error.h"
#include "platform/http/http_client.h"
#include "platform/http/http_error.h"
#include "platform/media/asset.h"

namespace mirl {

namespace fs = std::filesystem;
using live_caption_text::fixed;

namespace {

// These limits apply to one fetch each, not to a window: the joined segments together may take
// more memory than kSegmentBytes.
constexpr std::size_t kPlaylistBytes = 2 * 1024 * 1024;
constexpr std::size_t kKeyBytes = 4096;
constexpr std::size_t kSegmentBytes = 64 * 1024 * 1024;
constexpr auto kFetchTimeout = std::chrono::seconds(12);

void warn(const std::string& message) { LiveCaptionDebug::log(message, Logger::Level::warning); }

// Splits at each CR or LF and trims spaces and tabs. A CRLF pair therefore gives an extra empty
// line, which both playlist parsers skip.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        auto line = text.substr(start, end == std::string::npos ? end : end - start);
        const auto first = line.find_first_not_of(" \t");
        line = first == std::string::npos
                   ? std::string()
                   : line.substr(first, line.find_last_not_of(" \t") - first + 1);
        result.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

// The whole text must be a number that fits: "12" gives 12, while "12x", empty text and an
// overflowing value give none. errno is cleared first because strtoll sets it only on failure.
std::optional<std::int64_t> integer(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// "#EXT-X-BYTERANGE:<length>[@<offset>]"; without an offset the range
// follows the previous one of the same resource.
std::optional<LiveCaptionHLSReader::ByteRange> byteRange(const std::string& value,
                                                         std::uint64_t followOn) {
    // "1000@500" gives offset 500 and length 1000. A bare "1000" with followOn 1500 gives offset
    // 1500, since find returns npos and substr then takes the whole value.
    const auto at = value.find('@');
    const auto length = integer(value.substr(0, at));
    if (!length || *length <= 0) return std::nullopt;
    std::uint64_t offset = followOn;
    if (at != std::string::npos) {
        const auto given = integer(value.substr(at + 1));
        if (!given || *given < 0) return std::nullopt;
        offset = static_cast<std::uint64_t>(*given);
    }
    return LiveCaptionHLSReader::ByteRange{offset, static_cast<std::uint64_t>(*length)};
}

}  // namespace

// Looks for the marker anywhere in the text, ignoring case, so a query string that contains it
// counts as well as a path that ends in it.
bool LiveCaptionHLSReader::isHLSURL(const std::string& url) {
    const auto lowered = lowercased(url);
    return lowered.find(".m3u8") != std::string::npos ||
           lowered.find("application/vnd.apple.mpegurl") != std::string::npos;
}

std::optional<std::string> LiveCaptionHLSReader::hlsAttribute(const std::string& name,
                                                              const std::string& line) {
    const auto found = line.find(name + "=");
    if (found == std::string::npos) return std::nullopt;
    auto rest = line.substr(found + name.size() + 1);
    // A quoted value runs to the next quote, so commas inside it survive: URI="a,b" gives a,b. An
    // unquoted one ends at the next comma: METHOD=NONE,X=1 gives NONE.
    const char separator = !rest.empty() && rest[0] == '"' ? '"' : ',';
    if (separator == '"') rest.erase(0, 1);
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == separator) ++start;
    if (start >= rest.size()) return std::nullopt;
    // When no separator follows, find returns npos and the oversized count makes substr stop at
    // the end of the text.
    return rest.substr(start, rest.find(separator, start) - start);
}

// Tries the text as an absolute URL, then relative to the playlist's URL. If neither parses, it is
// appended unchanged to the playlist's directory, so the caller gets a string in every case.
std::string LiveCaptionHLSReader::resolveHLSURL(const std::string& text, const URL& base) {
    if (const auto absolute = URL::parse(text); absolute && !absolute->scheme().empty()) {
        return absolute->absoluteString();
    }
    if (const auto relative = URL::parse(text, base)) return relative->absoluteString();
    return base.deletingLastPathComponent().absoluteString() + text;
}

// On success the result has exactly 16 bytes, the size of an AES block. Short input is padded with
// zeros in front and long input keeps its last 16 bytes: "0xABC" becomes "0ABC", then 0A BC behind
// 14 zero bytes.
std::optional<std::vector<std::uint8_t>> LiveCaptionHLSReader::hexData(const std::string& text) {
    std::string digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
    if (digits.size() % 2 == 1) digits.insert(digits.begin(), '0');
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto pair = digits.substr(i, 2);
        // The check comes before strtoul, which would accept a sign or a space and silently stop
        // at a bad digit.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    if (bytes.size() < 16) bytes.insert(bytes.begin(), 16 - bytes.size(), 0);
    if (bytes.size() > 16) bytes.erase(bytes.begin(), bytes.end() - 16);
    return bytes;
}

// Writes the sequence number big-endian into the last eight bytes and leaves the first eight zero.
// For 258 (0x0102), byte 14 is 1 and byte 15 is 2.
std::vector<std::uint8_t> LiveCaptionHLSReader::hlsDefaultIV(std::uint64_t sequence) {
    std::vector<std::uint8_t> iv(16, 0);
    for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    return iv;
}

// Picks the variant with the highest bandwidth; on a tie the one listed first stays. A variant
// whose bandwidth is missing, unreadable or below 1 is passed over, so a list of just those gives
// none.
std::optional<std::string> LiveCaptionHLSReader::selectHLSVariant(const std::string& text,
                                                                  const URL& base) {
    std::int64_t pending = 0;
    std::optional<std::pair<std::int64_t, std::string>> best;
    for (const auto& line : lines(text)) {
        if (line.starts_with("#EXT-X-STREAM-INF")) {
            pending = integer(hlsAttribute("BANDWIDTH", line).value_or("")).value_or(0);
        } else if (line.empty() || line.starts_with("#")) {
            continue;
        } else {
            if (pending >= 1 && (!best || pending > best->first)) {
                best.emplace(pending, resolveHLSURL(line, base));
            }
            // The bandwidth belongs to one URL line. Without the reset, a later URL line with no
            // tag of its own would compete with the previous variant's value.
            pending = 0;
        }
    }
    if (!best) return std::nullopt;
    return best->second;
}

// Tag lines collect state and the next URL line turns it into a segment. Duration and range apply
// to that one segment, while the key stays in force until another key tag replaces it.
std::optional<std::vector<LiveCaptionHLSReader::Segment>>
LiveCaptionHLSReader::parseHLSMediaPlaylist(const std::string& text, const URL& base) {
    std::int64_t mediaSequence = 0;
    std::int64_t count = 0;
    double runningStart = 0;
    std::optional<Key> key;
    // NaN while no #EXTINF duration is pending.
    double pendingDuration = std::nan("");
    std::optional<ByteRange> pendingRange;
    std::string lastRangedURL;
    std::uint64_t rangeEnd = 0;
    bool rangePending = false;
    std::string rangeValue;
    std::vector<Segment> segments;
    for (const auto& line : lines(text)) {
        if (line.empty()) continue;
        if (line.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
            // The literal offsets here and below are the lengths of the matched tags: 22
            // characters for this one, 8 for "#EXTINF:" and 17 for "#EXT-X-BYTERANGE:".
            mediaSequence = integer(line.substr(22)).value_or(0);
        } else if (line.starts_with("#EXT-X-KEY:")) {
            Key next;
            next.method = hlsAttribute("METHOD", line).value_or("NONE");
            if (const auto uri = hlsAttribute("URI", line)) next.url = resolveHLSURL(*uri, base);
            if (const auto iv = hlsAttribute("IV", line)) next.iv = hexData(*iv);
            // A METHOD of NONE is stored like any other key. It replaces the earlier one, and
            // extractViaHLSPlaylist then joins the following segments without decrypting them.
            key = next;
        } else if (line.starts_with("#EXTINF:")) {
            // Takes the first non-empty piece between commas, so "9.5,Title" gives 9.5. A piece
            // that is not a number leaves the duration NaN, and the URL line after it is not
            // listed.
            const auto rest = line.substr(8);
            std::string first;
            std::size_t start = 0;
            while (start <= rest.size()) {
                const auto comma = rest.find(',', start);
                const auto piece =
                    rest.substr(start, comma == std::string::npos ? comma : comma - start);
                if (!piece.empty()) {
                    first = piece;
                    break;
                }
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            pendingDuration = decimal(first).value_or(std::nan(""));
        } else if (line.starts_with("#EXT-X-BYTERANGE:")) {
            rangePending = true;
            rangeValue = line.substr(17);
        } else if (line.starts_with("#")) {
            continue;
        } else {
            if (std::isnan(pendingDuration)) {
                // A URL without a duration gives no segment. Its range is dropped too, or it would
                // be attached to the next segment.
                rangePending = false;
                continue;
            }
            const double duration = pendingDuration;
            Segment segment;
            segment.url = resolveHLSURL(line, base);
            segment.duration = duration;
            segment.start = runningStart;
            // With a media sequence of 100, the third listed segment gets 102. The number matters
            // beyond order: it supplies the IV when the key tag gives none.
            segment.sequence = mediaSequence + count;
            segment.key = key;
            if (rangePending) {
                // A range without an offset continues only within the same URL: after "1000@0", a
                // bare "500" for that URL starts at 1000, but for another URL at 0.
                pendingRange = byteRange(rangeValue, segment.url == lastRangedURL ? rangeEnd : 0);
                segment.range = pendingRange;
                if (pendingRange) {
                    lastRangedURL = segment.url;
                    rangeEnd = pendingRange->offset + pendingRange->length;
                }
            }
            segments.push_back(segment);
            ++count;
            // Start times are sums of the durations before, counted from the first listed segment:
            // 6, 6 and 4 seconds give starts 0, 6 and 12. The window's start is compared on this
            // scale.
            runningStart += duration;
            pendingDuration = std::nan("");
            rangePending = false;
        }
    }
    if (segments.empty()) return std::nullopt;
    return segments;
}

std::optional<std::string> LiveCaptionHLSReader::decryptHLSSegment(
    const std::string& data, const std::string& key,
    const std::optional<std::vector<std::uint8_t>>& iv, std::int64_t sequence) {
    // AES-128 takes 16 key bytes. The span below reads exactly that many, so a shorter key must be
    // turned away here; extra bytes of a longer one are ignored.
    if (key.size() < 16) return std::nullopt;
    // The sequence is needed just for the default IV, and a negative one would wrap to a huge
    // number in the unsigned cast.
    if (!iv && sequence < 0) return std::nullopt;
    const auto vector = iv ? *iv : hlsDefaultIV(static_cast<std::uint64_t>(sequence));
    const auto* keyBytes = reinterpret_cast<const std::uint8_t*>(key.data());
    const auto* dataBytes = reinterpret_cast<const std::uint8_t*>(data.data());
    try {
        const auto plain =
            platform::crypto::AesCbc::decrypt128({keyBytes, 16}, vector, {dataBytes, data.size()},
                                                 platform::crypto::AesCbc::Padding::pkcs7);
        return std::string(plain.begin(), plain.end());
    } catch (const platform::crypto::CryptoError&) {
        // A wrong key or broken data: passing it on would feed noise to the
        // decoder as if it were audio.
        return std::nullopt;
    }
}

std::vector<LiveCaptionHLSReader::Segment> LiveCaptionHLSReader::segmentsForWindow(
    const std::vector<Segment>& segments, double start, double duration) {
    std::vector<Segment> selected;
    for (const auto& segment : segments) {
        // Both ends are inclusive. With 6-second segments at 0, 6 and 12, a window from 6 lasting
        // 4 selects the first two: the first ends exactly at 6, and the third starts after 10.
        if (segment.start + segment.duration >= start && segment.start <= start + duration) {
            selected.push_back(segment);
        }
    }
    return selected;
}

// A missing port counts as 443 for https and 80 otherwise, so an https URL without a port matches
// the same host with port 443. A URL that does not parse or has no host matches nothing, not even
// itself, and so gets no headers.
bool LiveCaptionHLSReader::isSameOrigin(const std::string& a, const std::string& b) {
    const auto first = URL::parse(a);
    const auto second = URL::parse(b);
    if (!first || !second || !first->host() || !second->host()) return false;
    const auto port = [](const URL& url) {
        return url.port().value_or(url.scheme() == "https" ? 443 : 80);
    };
    return first->scheme() == second->scheme() &&
           lowercased(*first->host()) == lowercased(*second->host()) &&
           port(*first) == port(*second);
}

std::optional<std::string> LiveCaptionHLSReader::fetchHLSData(
    const std::string& url, std::size_t maximumBytes, const Scope& scope,
    const std::optional<ByteRange>& range) {
    platform::http::HttpRequest request;
    request.url = url;
    request.timeout = kFetchTimeout;
    request.maxBodyBytes = maximumBytes;
    // The origin is that of the URL extraction began with, not of the variant that led here. A
    // variant on another host therefore does not receive the headers, nor do its segments there.
    if (isSameOrigin(url, scope.origin)) {
        for (const auto& [name, value] : scope.headers) request.headers.emplace_back(name, value);
    }
    // The request names the last byte, not the length: offset 1000 and length 500 ask for 1000 to
    // 1499. The subtraction relies on byteRange refusing a length of zero.
    if (range)
        request.range = platform::http::ByteRange{range->offset, range->offset + range->length - 1};
    try {
        auto response = platform::http::HttpClient::shared().fetchAndWait(request);
        // A bad status may arrive as a response or as an HttpError, so both paths log it and
        // return none. Otherwise an error page's body could be taken for a playlist, key or
        // segment.
        if (response.status < 200 || response.status > 299) {
            warn("audio extract: HLS HTTP " + std::to_string(response.status) + " " +
                 Logger::privacySafeURL(url));
            return std::nullopt;
        }
        return std::move(response.body);
    } catch (const platform::http::HttpError& error) {
        if (error.kind() == platform::http::HttpError::Kind::httpStatus) {
            warn("audio extract: HLS HTTP " + std::to_string(error.status()) + " " +
                 Logger::privacySafeURL(url));
        } else {
            warn("audio extract: HLS fetch failed domain=HttpError code=" +
                 std::to_string(static_cast<int>(error.kind())));
        }
        return std::nullopt;
    }
}

std::optional<std::vector<LiveCaptionHLSReader::Segment>>
LiveCaptionHLSReader::loadHLSMediaPlaylist(const std::string& url, int depth, const Scope& scope) {
    // Depths 0, 1 and 2 are fetched and a further level is refused, which ends the recursion when
    // master playlists refer to each other.
    if (depth > 2) return std::nullopt;
    const auto text = fetchHLSData(url, kPlaylistBytes, scope);
    const auto base = URL::parse(url);
    if (!text || !base) return std::nullopt;
    if (text->find("#EXT-X-STREAM-INF") != std::string::npos) {
        // If no variant has a usable bandwidth, control falls through and the same text is parsed
        // as a media playlist.
        if (const auto variant = selectHLSVariant(*text, *base)) {
            return loadHLSMediaPlaylist(*variant, depth + 1, scope);
        }
    }
    return parseHLSMediaPlaylist(*text, *base);
}

// Start and duration are in seconds on the playlist's own time scale, where the first listed
// segment begins at 0. The result is all or nothing: one segment that cannot be fetched or
// decrypted gives up the window.
std::optional<fs::path> LiveCaptionHLSReader::extractViaHLSPlaylist(const std::string& url,
                                                                    double start, double duration,
                                                                    const Headers& headers) {
    const Scope scope{url, headers};
    const auto playlist = loadHLSMediaPlaylist(url, 0, scope);
    if (!playlist) {
        warn("audio extract: HLS playlist parse failed");
        return std::nullopt;
    }
    const auto selected = segmentsForWindow(*playlist, start, duration);
    if (selected.empty()) {
        warn("audio extract: HLS no segments for window start=" + fixed(start) +
             " duration=" + fixed(duration));
        return std::nullopt;
    }
    std::string joined;
    for (const auto& segment : selected) {
        auto bytes = fetchHLSData(segment.url, kSegmentBytes, scope, segment.range);
        if (!bytes) {
            warn("audio extract: HLS segment download failed " +
                 Logger::privacySafeURL(segment.url));
            return std::nullopt;
        }
        // The method is compared without regard to case. A key entry without a URL, or one whose
        // fetch fails, leaves no plain text and ends the extraction below.
        if (segment.key && live_caption_text::uppercased(segment.key->method) == "AES-128") {
            const auto key =
                segment.key->url ? fetchHLSData(*segment.key->url, kKeyBytes, scope) : std::nullopt;
            const auto plain =
                key ? decryptHLSSegment(*bytes, *key, segment.key->iv, segment.sequence)
                    : std::nullopt;
            if (!plain) {
                // The window is measured from its first segment: leaving one
                // out would shift every later sample into its place.
                warn("audio extract: HLS segment decrypt failed " +
                     Logger::privacySafeURL(segment.url));
                return std::nullopt;
            }
            joined += *plain;
        } else {
            joined += *bytes;
        }
    }
    if (joined.empty()) return std::nullopt;
    // The media asset is opened from a path, so the joined bytes have to go through a file. From
    // here on each return must remove it first.
    const auto file = LiveCaptionTemporaryFiles::makePath("mirl-live-caption-hls-", ".ts");
    {
        // The block closes the stream at its end, which flushes the remaining bytes before the
        // asset opens the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << joined;
        if (!out) {
            warn("audio extract: HLS temp write failed domain=std::ios code=0");
            std::error_code ignored;
            fs::remove(file, ignored);
            return std::nullopt;
        }
    }
    // Declared outside the block so that the result outlives the local asset handle, which is
    // released before the file is removed.
    std::optional<fs::path> wav;
    {
        const auto asset = platform::media::Asset::make(file.string());
        const auto [info, error] = asset->loadInfoSynchronously();
        const auto tracks = info.tracksOfType(platform::media::MediaType::audio);
        if (error || tracks.empty()) {
            warn("audio extract: HLS local TS has no audio track");
        } else {
            // The joined file begins at the first selected segment, not at the window. For a
            // window at 14 whose first segment starts at 12, decoding starts 2 seconds in; a
            // window that begins before that segment is held at 0.
            const double localStart = std::max(start - selected.front().start, 0.0);
            LiveCaptionDebug::log(
                "audio extract: using HLS media segments count=" + std::to_string(selected.size()) +
                    " localStart=" + fixed(localStart),
                Logger::Level::verbose);
            wav = LiveCaptionSpeechPipeline::extractViaReader(asset, tracks[0].trackId, localStart,
                                                              duration, "hls-segments");
        }
    }
    // Reached with or without a WAV, so the temporary file goes in both cases. The error_code form
    // reports a failed removal without throwing, and the result is still returned.
    std::error_code ignored;
    fs::remove(file, ignored);
    return wav;
}

}  // namespace mirl
