#pragma once

// The few URL questions the history asks of a media URL given as text:
// its path (the identity of its record) and its last path component (the
// record's default name). A bare absolute path stands for a file URL.

#include <string>
#include <string_view>

namespace mirl::media_url {

// "file://" and the path, percent-encoded as a file URL's text.
std::string fileURL(std::string_view absolutePath);

// The URL text for `urlOrPath`: an absolute path becomes a file URL, any
// other text is kept.
std::string normalized(std::string_view urlOrPath);

// The percent-decoded path: for a file URL the file-system path, for a
// network URL the path component alone (no scheme, host, query or
// fragment). A trailing "/" is dropped, except for the root path. Empty
// for text that is no URL.
std::string path(std::string_view url);

// The last component of `path(url)`; "/" for the root, empty for no path.
std::string lastPathComponent(std::string_view url);

}  // namespace mirl::media_url
