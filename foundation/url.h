#pragma once

// An absolute URL, parsed once. Its text is kept as given; the components
// come from libcurl's URL parser, so every part of the program splits a
// URL the same way.

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

class URL {
  public:
    // The URL `text` names; none when it is not an absolute URL. Accepted:
    // a scheme, ":" and "//" with an authority ("https://host/path"), or a
    // scheme followed by any other text ("stdin:-", "mailto:a@b", which
    // have no host). Text holding a character a URL cannot hold unescaped
    // (a blank, a control or non-ASCII byte, a quote, or one of <>\^`{|}),
    // a malformed "%" escape, a malformed host or a port above 65535 does
    // not parse.
    static std::optional<URL> parse(std::string_view text);

    // `reference` resolved against `base` the way a browser resolves a link
    // ("../x", "/y", "?q", "//host/z", or an absolute URL, which is taken as
    // it is); none when the reference holds a character a URL cannot hold or
    // the base has no authority to resolve against.
    static std::optional<URL> parse(std::string_view reference, const URL& base);

    // The file URL of a path, percent-encoded; a relative path is taken
    // against the current folder.
    static URL fileURL(std::string_view path);

    // "%XX" escapes decoded; a "%" not followed by two hexadecimal digits
    // is kept as it is.
    static std::string percentDecoded(std::string_view text);

    // The text as given to `parse`, or as built by `fileURL` and
    // resolution.
    const std::string& absoluteString() const { return text_; }
    // Lower-case.
    const std::string& scheme() const { return scheme_; }
    // Decoded, absent when the URL has none.
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    // As written; an IPv6 address keeps its brackets ("[::1]"). Absent
    // without an authority ("stdin:-", "file:///a").
    const std::optional<std::string>& host() const { return host_; }
    // Only a port written in the URL; no scheme's default.
    std::optional<int> port() const { return port_; }
    // The decoded path without a trailing "/" (the root path stays "/"):
    // for a file URL, the file's path.
    std::string path() const;
    // The path as written, escapes kept.
    const std::string& percentEncodedPath() const { return path_; }
    // As written (escapes kept), without the "?" or "#".
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    bool isFileURL() const { return scheme_ == "file"; }
    // The last component of `path()`: "/" for the root, empty for no path.
    std::string lastPathComponent() const;
    // What follows the last "." of the last path component; empty when it
    // has none, or only a leading one (".profile").
    std::string pathExtension() const;

    // The URL of the folder holding the last path component ("file:///a/"
    // for "file:///a/b.mp4"), without query or fragment. The root stays the
    // root; a URL without an authority stays as it is.
    URL deletingLastPathComponent() const;
    // The same URL with "." and ".." segments removed from its path.
    URL standardized() const;
    // "scheme://host", both lower-cased, without user, port or path; none
    // without a host.
    std::optional<std::string> origin() const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

  private:
    URL() = default;
    static std::optional<URL> parseHierarchical(std::string text, unsigned flags);
    static URL parseOpaque(std::string text, std::string scheme);
    // Where the path begins and ends in the text of a URL with an authority.
    std::size_t pathStart() const;
    std::size_t pathEnd() const;

    std::string text_;
    std::string scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
    bool hasAuthority_ = false;
};

}  // namespace mirl
