#include "foundation/url.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/url_user_info.h"

namespace mirl {
namespace {

std::optional<std::string> text(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// How real URLs split. The values were taken once from Python's
// urllib.parse.urlsplit and from the curl command line (`curl --url`:
// whether it accepts the text, and the URL it goes on to fetch). Where the
// two references disagree with each other or with what the player needs,
// the comment says which way this type goes and why.
struct Row {
    const char* input;
    bool parses;
    const char* scheme = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    const char* host = nullptr;
    std::optional<int> port = std::nullopt;
    const char* path = nullptr;  // as written
    const char* query = nullptr;
    const char* fragment = nullptr;
};

// clang-format off
const Row kRows[] = {
    {"https://example.com/video.mp4", true, "https", nullptr, nullptr, "example.com", {}, "/video.mp4"},
    // The user's password comes decoded (Python keeps "p%40ss").
    {"https://user:p%40ss@Example.COM:8443/a/b.m3u8?token=1#t=10", true,
     "https", "user", "p@ss", "Example.COM", 8443, "/a/b.m3u8", "token=1", "t=10"},
    // The scheme is lower-cased, the host kept as written (Python
    // lower-cases the host too).
    {"HTTPS://EXAMPLE.com/Clip.MP4", true, "https", nullptr, nullptr, "EXAMPLE.com", {}, "/Clip.MP4"},
    // No path after the authority: an empty path, as Python has it (curl
    // writes out the root "/").
    {"https://example.com", true, "https", nullptr, nullptr, "example.com", {}, ""},
    {"http://h?x", true, "http", nullptr, nullptr, "h", {}, "", "x"},
    {"http://h#x", true, "http", nullptr, nullptr, "h", {}, "", nullptr, "x"},
    // An IPv6 host keeps its brackets, so "scheme://host" stays a URL
    // (Python drops them).
    {"http://[::1]:8080/x", true, "http", nullptr, nullptr, "[::1]", 8080, "/x"},
    {"http://[2001:db8::7]/live/index.m3u8", true, "http", nullptr, nullptr, "[2001:db8::7]", {}, "/live/index.m3u8"},
    {"http://127.0.0.1:54321/0f3a/r2", true, "http", nullptr, nullptr, "127.0.0.1", 54321, "/0f3a/r2"},
    {"rtsp://cam.local:554/stream1", true, "rtsp", nullptr, nullptr, "cam.local", 554, "/stream1"},
    {"ftp://ftp.example.org/pub/file.tar.gz", true, "ftp", nullptr, nullptr, "ftp.example.org", {}, "/pub/file.tar.gz"},
    {"https://example.com/search?q=a+b&x=%2F", true, "https", nullptr, nullptr, "example.com", {}, "/search", "q=a+b&x=%2F"},
    {"https://example.com/%E6%97%A5%E6%9C%AC.mp4", true, "https", nullptr, nullptr, "example.com", {}, "/%E6%97%A5%E6%9C%AC.mp4"},
    // Dot segments stay until the URL is standardized (curl removes them
    // at once).
    {"https://example.com/a/../b/./c", true, "https", nullptr, nullptr, "example.com", {}, "/a/../b/./c"},
    {"http://user@h/", true, "http", "user", nullptr, "h", {}, "/"},
    {"http://h:/x", true, "http", nullptr, nullptr, "h", {}, "/x"},
    {"http://h:65535/", true, "http", nullptr, nullptr, "h", 65535, "/"},
    // Out of range: curl rejects the URL; Python parses it and fails only
    // when asked for the port.
    {"http://h:99999/", false},
    {"http://h:abc/", false},
    {"file:///home/a/Movie%20Night.mkv", true, "file", nullptr, nullptr, nullptr, {}, "/home/a/Movie%20Night.mkv"},
    {"file:///a%20b", true, "file", nullptr, nullptr, nullptr, {}, "/a%20b"},
    // "localhost" names this machine: no host, as curl has it (Python keeps
    // it).
    {"file://localhost/etc/hosts", true, "file", nullptr, nullptr, nullptr, {}, "/etc/hosts"},
    {"file:/etc/hosts", true, "file", nullptr, nullptr, nullptr, {}, "/etc/hosts"},
    {"mirl://open?url=https%3A%2F%2Fexample.com%2Fa.mp4", true,
     "mirl", nullptr, nullptr, "open", {}, "", "url=https%3A%2F%2Fexample.com%2Fa.mp4"},
    {"mirl-encrypted://asset/6f1c.mp4", true, "mirl-encrypted", nullptr, nullptr, "asset", {}, "/6f1c.mp4"},
    {"mirl-local-mpegts://asset/6f1c.ts", true, "mirl-local-mpegts", nullptr, nullptr, "asset", {}, "/6f1c.ts"},
    // Without "//" there is no authority: the rest is the path, as Python
    // splits it (curl refuses "stdin:-", takes "mailto:" for an http user
    // and "c:/x" for the host "x").
    {"stdin:-", true, "stdin", nullptr, nullptr, nullptr, {}, "-"},
    {"mailto:me@example.org", true, "mailto", nullptr, nullptr, nullptr, {}, "me@example.org"},
    {"about:blank", true, "about", nullptr, nullptr, nullptr, {}, "blank"},
    {"c:/x", true, "c", nullptr, nullptr, nullptr, {}, "/x"},
    // Characters a URL cannot hold unescaped: blanks (curl refuses them,
    // Python keeps them), non-ASCII text, a quote and a malformed escape
    // (both references take these). Callers escape typed text first.
    {"https://example.com/a b", false},
    {"http://a b/", false},
    {"https://exämple.com/", false},
    {"https://example.com/päth", false},
    {"http://h/%zz", false},
    {"http://h/a\"b", false},
    // A Windows path: Python reads the scheme "c"; curl refuses it.
    {"C:\\x", false},
    // Not absolute: Python splits them as bare paths, curl guesses http
    // (libcurl would even take "1http" for a scheme).
    {"", false},
    {"foo/bar", false},
    {"/abs/path", false},
    {"1http://x", false},
    // An authority with no host: curl refuses it, Python gives no host.
    {"https://", false},
    // A third slash: curl (like a browser) takes the next segment for the
    // host; Python reads an empty host and the path "/x".
    {"http:///x", true, "http", nullptr, nullptr, "x", {}, "/"},
    // A file on another machine cannot be opened as a local path: curl
    // refuses it, Python gives the host "server".
    {"file://server/share/x", false},
};
// clang-format on

TEST(URLTest, SplitsRealURLsLikeTheReferences) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.input);
        const auto url = URL::parse(row.input);
        ASSERT_EQ(url.has_value(), row.parses);
        if (!url) continue;
        EXPECT_EQ(url->absoluteString(), row.input);
        EXPECT_EQ(url->scheme(), row.scheme);
        EXPECT_EQ(url->user(), text(row.user));
        EXPECT_EQ(url->password(), text(row.password));
        EXPECT_EQ(url->host(), text(row.host));
        EXPECT_EQ(url->port(), row.port);
        EXPECT_EQ(url->percentEncodedPath(), row.path);
        EXPECT_EQ(url->query(), text(row.query));
        EXPECT_EQ(url->fragment(), text(row.fragment));
    }
}

// The examples of RFC 3986 §5.4 and playlist-style references, against
// Python's urllib.parse.urljoin.
TEST(URLTest, ResolvesReferencesLikeTheReferences) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    const Case cases[] = {
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        // The root path is written out (urljoin: "http://g").
        {"http://a/b/c/d;p?q", "//g", "http://g/"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g#s"},
        {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
        {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "./", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "..", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../..", "http://a/"},
        {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
        {"http://a/b/c/d;p?q", "https://other/x", "https://other/x"},
        {"https://cdn.example.com/live/master.m3u8?token=abc", "720p/index.m3u8",
         "https://cdn.example.com/live/720p/index.m3u8"},
        {"https://cdn.example.com/live/720p/index.m3u8", "../audio/seg-001.aac",
         "https://cdn.example.com/live/audio/seg-001.aac"},
        {"https://cdn.example.com/live/index.m3u8", "/other/seg.ts",
         "https://cdn.example.com/other/seg.ts"},
        {"https://cdn.example.com/live/index.m3u8", "//mirror.example.net/seg.ts",
         "https://mirror.example.net/seg.ts"},
        {"file:///media/a/list.m3u8", "../b/clip.mp4", "file:///media/b/clip.mp4"},
        {"http://[::1]:8080/a/b", "c", "http://[::1]:8080/a/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        const auto base = URL::parse(c.base);
        ASSERT_TRUE(base);
        const auto resolved = URL::parse(c.reference, *base);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->absoluteString(), c.expected);
    }
}

TEST(URLTest, RefusesReferencesThatAreNoURL) {
    const auto base = URL::parse("http://a/b/c");
    ASSERT_TRUE(base);
    // urljoin keeps the blank: "http://a/b/a b".
    EXPECT_FALSE(URL::parse("a b", *base));
    EXPECT_FALSE(URL::parse("x%2", *base));
    // Nothing to resolve against without an authority.
    EXPECT_FALSE(URL::parse("x", *URL::parse("stdin:-")));
}

TEST(URLTest, FileURLsAndPathsGoBothWays) {
    const URL url = URL::fileURL("/home/a/Movie Night [1]?#%.mkv");
    EXPECT_EQ(url.absoluteString(), "file:///home/a/Movie%20Night%20%5B1%5D%3F%23%25.mkv");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), "/home/a/Movie Night [1]?#%.mkv");
    const auto parsed = URL::parse(url.absoluteString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path(), url.path());

    EXPECT_EQ(URL::parse("file:///a%20b")->path(), "/a b");
    EXPECT_EQ(URL::fileURL("/日本/a.mp4").absoluteString(), "file:///%E6%97%A5%E6%9C%AC/a.mp4");
    EXPECT_EQ(URL::fileURL("clip.mp4").path(),
              (std::filesystem::current_path() / "clip.mp4").string());
}

TEST(URLTest, NamesTheLastComponentAndItsExtension) {
    struct Case {
        const char* url;
        const char* path;
        const char* last;
        const char* extension;
    };
    const Case cases[] = {
        {"https://example.com/a/Clip.MP4?x=1#y", "/a/Clip.MP4", "Clip.MP4", "MP4"},
        {"file:///a/movie.mp4.mirl", "/a/movie.mp4.mirl", "movie.mp4.mirl", "mirl"},
        {"file:///a/folder.d/", "/a/folder.d", "folder.d", "d"},
        {"file:///a/.profile", "/a/.profile", ".profile", ""},
        {"file:///a/name.", "/a/name.", "name.", ""},
        {"file:///a.b/name", "/a.b/name", "name", ""},
        {"https://example.com", "", "", ""},
        {"https://example.com/", "/", "/", ""},
        {"stdin:-", "-", "-", ""},
        {"about:", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = URL::parse(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->lastPathComponent(), c.last);
        EXPECT_EQ(url->pathExtension(), c.extension);
    }
}

TEST(URLTest, TheParentFolderIsTheURLWithoutItsLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///a/b%20c/d.mp4", "file:///a/b%20c/"},
        {"file:///a/b/", "file:///a/"},
        {"file:///a.mp4", "file:///"},
        {"file:///", "file:///"},
        {"https://h:8443/a/b.m3u8?token=1#t=3", "https://h:8443/a/"},
        {"https://h", "https://h/"},
        {"stdin:-", "stdin:-"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(URL::parse(input)->deletingLastPathComponent().absoluteString(), expected);
    }
    EXPECT_EQ(URL::fileURL("/a/b c.mp4").deletingLastPathComponent().path(), "/a");
}

TEST(URLTest, StandardizingRemovesDotSegmentsOnly) {
    EXPECT_EQ(URL::parse("https://Example.com/a/../b/./c?q=./x#f")->standardized().absoluteString(),
              "https://Example.com/b/c?q=./x#f");
    EXPECT_EQ(URL::parse("file:///a/b/../../../c")->standardized().path(), "/c");
    EXPECT_EQ(URL::parse("stdin:-")->standardized(), *URL::parse("stdin:-"));
}

// Found by fuzzing: what the type builds from outside text (a path, a
// playlist's reference, a server's address) parses again as the same URL.
TEST(URLTest, WhatTheTypeBuildsItParses) {
    const auto reparses = [](const URL& url) {
        const auto again = URL::parse(url.absoluteString());
        return again && *again == url && again->path() == url.path();
    };
    // A Linux path may begin like a drive letter, which libcurl refuses.
    for (const char* path : {"/e:/th", "/e:", "/C:/x/y.mp4"}) {
        const URL file = URL::fileURL(path);
        EXPECT_TRUE(reparses(file)) << path << " " << file.absoluteString();
        EXPECT_EQ(file.path(), path);
        EXPECT_TRUE(reparses(file.deletingLastPathComponent())) << path;
    }
    EXPECT_EQ(URL::fileURL("/e:x").absoluteString(), "file:///e:x");

    // A first segment with a colon but no scheme is a relative path, as a
    // browser reads it; an absolute URL that does not parse resolves to none.
    const auto base = URL::parse("http://h/a/b");
    ASSERT_TRUE(base);
    for (const auto& [reference, expected] : std::vector<std::pair<std::string, std::string>>{
             {"6:///.:", "http://h/a/6:///.:"},
             {".ile://home/x.srt", "http://h/a/.ile://home/x.srt"},
             {"1http://x", "http://h/a/1http://x"},
         }) {
        const auto resolved = URL::parse(reference, *base);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected);
        EXPECT_TRUE(reparses(*resolved)) << reference;
    }
    EXPECT_FALSE(URL::parse("http://example.com:port/a", *base));

    // An escaped host stays escaped: libcurl would write it out decoded.
    const auto escaped = URL::parse("h://ha%FAv/x/../y/z?q#f");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->standardized().absoluteString(), "h://ha%FAv/y/z?q#f");
    EXPECT_EQ(escaped->deletingLastPathComponent().absoluteString(), "h://ha%FAv/x/../y/");
    EXPECT_EQ(escaped->standardized().deletingLastPathComponent().absoluteString(),
              "h://ha%FAv/y/");
}

TEST(URLTest, OriginIsLowerCaseSchemeAndHostAlone) {
    EXPECT_EQ(URL::parse("HTTPS://user:pw@WWW.Example.com:8443/p?q#f")->origin(),
              "https://www.example.com");
    EXPECT_EQ(URL::parse("http://[::1]:8080/x")->origin(), "http://[::1]");
    EXPECT_EQ(URL::parse("file:///a")->origin(), std::nullopt);
    EXPECT_EQ(URL::parse("mailto:me@example.org")->origin(), std::nullopt);
}

TEST(URLTest, DecodesEscapesAndKeepsBrokenOnes) {
    EXPECT_EQ(URL::percentDecoded("a%20b%2Fc%e6%97%a5"), "a b/c日");
    EXPECT_EQ(URL::percentDecoded("100%"), "100%");
    EXPECT_EQ(URL::percentDecoded("%zz%4"), "%zz%4");
    EXPECT_EQ(URL::percentDecoded("a%00b"), std::string("a\0b", 3));
}

// The parsed cut leaves text that is not a URL alone; the raw cut, for text
// that is written out, takes the credentials even from malformed text.
TEST(URLUserInfoTest, UserInfoIsCutFromTheAuthorityOnly) {
    struct Case {
        const char* given;
        const char* parsed;
        const char* raw;
    };
    const Case cases[] = {
        {"https://user:secret@example.net/a?b#c", "https://example.net/a?b#c",
         "https://example.net/a?b#c"},
        {"ftp://user@host:21/file", "ftp://host:21/file", "ftp://host:21/file"},
        {"http://user@host/a@b.mp4", "http://host/a@b.mp4", "http://host/a@b.mp4"},
        {"http://host/path@x", "http://host/path@x", "http://host/path@x"},
        {"https://host?q=a@b", "https://host?q=a@b", "https://host?q=a@b"},
        {"file:///home/me/clip%20one.mp4", "file:///home/me/clip%20one.mp4",
         "file:///home/me/clip%20one.mp4"},
        {"https://u:p w@host/a b", "https://u:p w@host/a b", "https://host/a b"},
        {"not a url", "not a url", "not a url"},
        {"/home/user/clip.mp4", "/home/user/clip.mp4", "/home/user/clip.mp4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withoutUserInfo(c.given), c.parsed) << c.given;
        EXPECT_EQ(withoutAuthorityUserInfo(c.given), c.raw) << c.given;
    }
}

}  // namespace
}  // namespace mirl
