#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::PlatformFiles {

// A content type the Open panel offers: its identifier, MIME type and file
// name extensions.
struct ContentType {
    std::string identifier;
    std::string mimeType;
    std::vector<std::string> extensions;
    bool operator==(const ContentType&) const = default;
};

// The application's encrypted media container ("mirl" files).
const ContentType& encryptedMediaType();
// The types of the Open panel, each once, the encrypted-media type last.
const std::vector<ContentType>& openableMediaTypes();
// The content type of a file name extension among the known media types.
std::optional<ContentType> contentType(std::string_view forExtension);

// Without U+200B, U+FEFF, U+200C and U+200D.
std::string stripInvisibleURLJunk(std::string_view text);
// Also without any white space or line break anywhere.
std::string compactURLString(std::string_view text);
// Typed or pasted text for an open request: without invisible characters,
// line breaks and every white space but the plain space, and without outer
// spaces. Inner spaces stay: file names have them.
std::string compactOpenString(std::string_view text);

}  // namespace mirl::PlatformFiles
