/*
 * Feeds small playlists through the rewriter with a callback that writes the kind and the absolute
 * target into the output. One string comparison then checks the address resolution, the chosen
 * kind and the untouched rest of the line together.
 */
#include "network-media/handoff_playlist_rewriter.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Kind = HandoffPlaylistRewriter::Kind;

// One letter per kind keeps the expected strings short.
std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::playlist:
            return "P";
        case Kind::key:
            return "K";
        case Kind::media:
            return "M";
    }
    return "?";
}

// Every routed address becomes "<kind>[<absolute target>]".
std::string rewritten(std::string_view playlist) {
    const auto base = URL::parse("https://cdn.example/v/master.m3u8?t=1");
    return HandoffPlaylistRewriter::rewrite(
        playlist, *base, [](const URL& target, Kind kind) -> std::optional<std::string> {
            return kindName(kind) + "[" + target.absoluteString() + "]";
        });
}

TEST(HandoffPlaylistRewriterTest, RoutesEveryAddressAPlaylistNamesWithItsKind) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The first row also shows CR LF turning into LF and a stream tag making the next address a
    // playlist. In the second, addresses after "#EXTINF" are media, one relative to the host root
    // and one on another host. The tag rows check that the text around the URI survives, including
    // attributes after it.
    for (const Case& c : std::vector<Case>{
             {"#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1\r\nhi/index.m3u8\r\n",
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nP[https://cdn.example/v/hi/index.m3u8]\n"},
             {"#EXTINF:4,\n/seg/0.ts\n#EXTINF:4,\nhttp://other.example/1.ts\n",
              "#EXTINF:4,\nM[https://cdn.example/seg/0.ts]\n#EXTINF:4,\nM[http://other.example/"
              "1.ts]\n"},
             {"#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\",IV=0x01\n",
              "#EXT-X-KEY:METHOD=AES-128,URI=\"K[https://cdn.example/v/key.bin]\",IV=0x01\n"},
             {"#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"10@0\"\n",
              "#EXT-X-MAP:URI=\"M[https://cdn.example/v/init.mp4]\",BYTERANGE=\"10@0\"\n"},
             {"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"audio/en.m3u8\"\n",
              "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"P[https://cdn.example/v/audio/"
              "en.m3u8]\"\n"},
             // Not http(s), or not resolvable: left as written.
             {"#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://key\"\ndata:text/plain,x\nbad uri.ts\n",
              "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://key\"\ndata:text/plain,x\nbad uri.ts\n"},
             // An attribute that merely ends in URI is not the URI.
             {"#EXT-X-MEDIA:XURI=\"a.m3u8\",URI=\"b.m3u8\"\n",
              "#EXT-X-MEDIA:XURI=\"a.m3u8\",URI=\"P[https://cdn.example/v/b.m3u8]\"\n"},
         }) {
        // Prints the input on failure, since the rows have no names.
        EXPECT_EQ(rewritten(c.in), c.out) << c.in;
    }
}

TEST(HandoffPlaylistRewriterTest, KnowsAPlaylistByExtensionOrContentType) {
    EXPECT_TRUE(HandoffPlaylistRewriter::isPlaylist(*URL::parse("http://a/x.M3U8"), ""));
    // The address has no extension here, so the content type alone must decide, despite its mixed
    // case and the charset parameter.
    EXPECT_TRUE(HandoffPlaylistRewriter::isPlaylist(*URL::parse("http://a/x"),
                                                    "Application/X-MpegURL; charset=utf-8"));
    // Neither sign is present, so a media segment is not taken for a playlist.
    EXPECT_FALSE(HandoffPlaylistRewriter::isPlaylist(*URL::parse("http://a/x.ts"), "video/mp2t"));
}

}  // namespace
}  // namespace mirl
