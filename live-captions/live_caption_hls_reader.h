#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/url.h"

namespace mirl {

// The caption pipeline's own small HLS reader: the segments of one window,
// fetched one after another (byte ranges honoured), AES-128 decrypted,
// joined into a transport-stream file and decoded to a 16 kHz mono WAV.
// Only http(s) is fetched, redirects included, and every fetch is capped in
// size and time. Blocks: worker threads only.
class LiveCaptionHLSReader {
  public:
    struct Key {
        std::string method = "NONE";
        std::optional<std::string> url;
        std::optional<std::vector<std::uint8_t>> iv;
    };
    struct ByteRange {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    struct Segment {
        std::string url;
        double duration = 0;
        double start = 0;
        std::int64_t sequence = 0;
        std::optional<Key> key;
        std::optional<ByteRange> range;
    };

    using Headers = std::map<std::string, std::string>;

    static bool isHLSURL(const std::string& url);
    // The window's WAV file, or none (logged) when any step fails. The
    // headers (a web page's, handed over with the media) go only to
    // requests of the playlist's own origin, never to hosts it names.
    static std::optional<std::filesystem::path> extractViaHLSPlaylist(const std::string& url,
                                                                      double start, double duration,
                                                                      const Headers& headers = {});
    // Scheme, host and port alike.
    static bool isSameOrigin(const std::string& a, const std::string& b);

    // Parsing, for the tests.
    static std::optional<std::string> selectHLSVariant(const std::string& text, const URL& base);
    // None when no timed segment is listed.
    static std::optional<std::vector<Segment>> parseHLSMediaPlaylist(const std::string& text,
                                                                     const URL& base);
    static std::optional<std::string> hlsAttribute(const std::string& name,
                                                   const std::string& line);
    static std::string resolveHLSURL(const std::string& text, const URL& base);
    static std::optional<std::vector<std::uint8_t>> hexData(const std::string& text);
    static std::vector<std::uint8_t> hlsDefaultIV(std::uint64_t sequence);
    // None when the key is short or the padding is not valid PKCS#7.
    static std::optional<std::string> decryptHLSSegment(
        const std::string& data, const std::string& key,
        const std::optional<std::vector<std::uint8_t>>& iv, std::int64_t sequence);
    static std::vector<Segment> segmentsForWindow(const std::vector<Segment>& segments,
                                                  double start, double duration);

  private:
    struct Scope {
        std::string origin;
        Headers headers;
    };
    static std::optional<std::vector<Segment>> loadHLSMediaPlaylist(const std::string& url,
                                                                    int depth, const Scope& scope);
    static std::optional<std::string> fetchHLSData(const std::string& url, std::size_t maximumBytes,
                                                   const Scope& scope,
                                                   const std::optional<ByteRange>& range = {});
};

}  // namespace mirl
