#pragma once

// A media location and the questions the player, its engine and the
// history ask of one, also of one given as text: its path (the identity of
// a history record), its last path component and the names it is shown by.
// A bare absolute path stands for a file URL.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace mirl {

// A media location as the player was given it ("file:///…", "https://…",
// "stdin:-", or a bare absolute path), parsed once when it is made: every
// reader asks the parsed URL instead of parsing the text again. A type of its
// own so that loading by URL and loading by path stay two distinct calls.
class MediaURL {
  public:
    MediaURL() = default;
    // Text that is no URL is kept as it is and has no `url()`.
    explicit MediaURL(std::string text);
    explicit MediaURL(URL url);

    // The text as given.
    const std::string& absoluteString() const { return text_; }
    // The URL the text names; a bare absolute path names its file URL.
    const std::optional<URL>& url() const { return url_; }

    // A file URL, or a bare absolute path.
    bool isFileURL() const { return url_ && url_->isFileURL(); }
    // As `media_url::path` and `media_url::lastPathComponent` answer for
    // the text: empty when it is no URL.
    std::string path() const;
    std::string lastPathComponent() const;

    bool operator==(const MediaURL& other) const { return text_ == other.text_; }

  private:
    std::string text_;
    std::optional<URL> url_;
};

}  // namespace mirl

namespace mirl::media_url {

// "file://" and the path, percent-encoded as a file URL's text.
std::string fileURL(std::string_view absolutePath);

// The URL text for `urlOrPath`: an absolute path becomes a file URL, any
// other text is kept.
std::string normalized(std::string_view urlOrPath);

// Whether the text names a local file: a file URL, or a bare absolute path
// (which `normalized` makes one). A network URL, a relative path and text
// that is no URL name none ("file:" text that does not parse has no path).
bool isFileURL(std::string_view urlOrPath);

// The percent-decoded path: for a file URL the file-system path, for a
// network URL the path component alone (no scheme, host, query or
// fragment). A trailing "/" is dropped, except for the root path. Empty
// for text that is no URL.
std::string path(std::string_view url);

// The last component of `path(url)`; "/" for the root, empty for no path.
std::string lastPathComponent(std::string_view url);

// The name a location is shown by in titles: the decoded last path
// component, the host of a network URL without a path, and never the
// query, fragment or user information a URL may carry (a token in a
// query would be readable by every program that lists the desktop's
// windows). Text that is no URL is cut at its first "?" or "#" when it
// has a scheme; a plain path keeps every character. Empty when nothing
// names it.
std::string shownName(std::string_view urlOrPath);

// The URL as the player shows it on screen: without user information,
// query or fragment. Text that does not parse is cut the same way.
std::string shownURL(std::string_view url);

}  // namespace mirl::media_url
