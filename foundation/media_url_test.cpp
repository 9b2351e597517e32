#include "foundation/media_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirl {
namespace {

TEST(MediaUrlTest, PathsAndNames) {
    struct Case {
        const char* url;
        const char* path;
        const char* name;
    } cases[] = {
        {"file:///home/me/a%20b.mkv", "/home/me/a b.mkv", "a b.mkv"},
        {"file://localhost/tmp/x.mp4", "/tmp/x.mp4", "x.mp4"},
        {"https://example.com/videos/clip.mp4?t=5#frag", "/videos/clip.mp4", "clip.mp4"},
        {"https://other.example/videos/clip.mp4", "/videos/clip.mp4", "clip.mp4"},
        {"https://example.com", "", ""},
        {"https://example.com/", "/", "/"},
        {"https://example.com/dir/", "/dir", "dir"},
        {"http://h/%E2%82%AC", "/\u20AC", "\u20AC"},
        // A malformed escape makes the text no URL.
        {"http://h/%E2%82%AC%zz", "", ""},
        {"/home/me/movie.mkv", "/home/me/movie.mkv", "movie.mkv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media_url::path(c.url), c.path) << c.url;
        EXPECT_EQ(media_url::lastPathComponent(c.url), c.name) << c.url;
        // Made once, the location answers as its text does, and keeps it.
        const MediaURL made{c.url};
        EXPECT_EQ(made.absoluteString(), c.url);
        EXPECT_EQ(made.path(), c.path) << c.url;
        EXPECT_EQ(made.lastPathComponent(), c.name) << c.url;
    }
}

TEST(MediaUrlTest, ALocationKeepsItsTextAndTheURLItNames) {
    struct Case {
        const char* text;
        std::optional<std::string> names;
    } cases[] = {
        {"/home/me/a b.mkv", "file:///home/me/a%20b.mkv"},
        {"file:///home/me/a%20b.mkv", "file:///home/me/a%20b.mkv"},
        {"https://example.com/v.m3u8?t=1", "https://example.com/v.m3u8?t=1"},
        {"stdin:-", "stdin:-"},
        {"http://h/%zz", std::nullopt},
        {"videos/a.mp4", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const MediaURL made{c.text};
        EXPECT_EQ(made.absoluteString(), c.text);
        const auto named = made.url() ? std::optional(made.url()->absoluteString()) : std::nullopt;
        EXPECT_EQ(named, c.names) << c.text;
    }
    // Locations are the same when their texts are: a path and its file URL
    // are two history entries, as they were before either was parsed.
    EXPECT_NE(MediaURL{"/a.mp4"}, MediaURL{"file:///a.mp4"});
    EXPECT_EQ(MediaURL{*URL::parse("file:///a.mp4")}, MediaURL{"file:///a.mp4"});
}

TEST(MediaUrlTest, ShownNamesAndURLsKeepNoQueryFragmentOrLogin) {
    struct Case {
        const char* location;
        const char* name;
        const char* url;
    } cases[] = {
        {"https://cdn.example/v/fast.mp4?token=TOPSECRET123&x=1", "fast.mp4",
         "https://cdn.example/v/fast.mp4"},
        {"https://me:pw@cdn.example/a%20b.m3u8#t=5", "a b.m3u8", "https://cdn.example/a%20b.m3u8"},
        {"https://cdn.example/?token=1", "cdn.example", "https://cdn.example/"},
        {"https://cdn.example", "cdn.example", "https://cdn.example"},
        // Text that does not parse still loses its query and login.
        {"http://me:pw@h/%zz/clip.mp4?sig=abc", "clip.mp4", "http://h/%zz/clip.mp4"},
        {"http://h?sig=abc", "h", "http://h"},
        {"file:///home/me/a%20b.mkv", "a b.mkv", "file:///home/me/a%20b.mkv"},
        // A path's "?" belongs to the file's name.
        {"/home/me/what?.mkv", "what?.mkv", "/home/me/what?.mkv"},
        {"/", "/", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media_url::shownName(c.location), c.name) << c.location;
        if (c.location[0] != '/') {
            EXPECT_EQ(media_url::shownURL(c.location), c.url) << c.location;
        }
    }
}

TEST(MediaUrlTest, FileURLsAreFileURLsAndAbsolutePaths) {
    struct Case {
        const char* location;
        bool isFile;
    } cases[] = {
        {"/videos/a.mp4", true},
        {"/videos/a b?.mp4", true},
        {"file:///videos/a.mp4", true},
        {"FILE:///videos/a.mp4", true},
        {"file://localhost/videos/a.mp4", true},
        {"https://example.com/videos/a.mp4", false},
        {"stdin:-", false},
        {"videos/a.mp4", false},
        {"", false},
        // Not a URL: no path could be read from it.
        {"file:///videos/a b.mp4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(media_url::isFileURL(c.location), c.isFile) << c.location;
        EXPECT_EQ(MediaURL{c.location}.isFileURL(), c.isFile) << c.location;
        // A file it names has a path to open.
        if (c.isFile) {
            EXPECT_NE(media_url::path(c.location), "") << c.location;
        }
    }
}

TEST(MediaUrlTest, FileURLsRoundTrip) {
    EXPECT_EQ(media_url::fileURL("/a b/c#d?e%f.mkv"), "file:///a%20b/c%23d%3Fe%25f.mkv");
    EXPECT_EQ(media_url::fileURL("/caf\u00E9"), "file:///caf%C3%A9");
    for (const char* path : {"/a b/c#d?e%f.mkv", "/caf\u00E9/x", "/plain/file.mp4"}) {
        EXPECT_EQ(media_url::path(media_url::fileURL(path)), path);
    }
    EXPECT_EQ(media_url::normalized("/x y"), "file:///x%20y");
    EXPECT_EQ(media_url::normalized("https://h/p"), "https://h/p");
}

}  // namespace
}  // namespace mirl
