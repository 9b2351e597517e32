// Fuzz entry for URL text from outside (a playlist's addresses, a
// redirect's target, a typed or dropped address, a path): what the URL type
// builds from it, it parses again, to the same URL. The input is a base
// address, a line feed and a reference resolved against it.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/media_url.h"
#include "foundation/url.h"
#include "platform/testing/fuzz_require.h"

namespace {

using mirl::URL;
using mirl::fuzz::require;

// A URL the type made must come back from its own text unchanged.
void requireReparses(const URL& url) {
    const auto again = URL::parse(url.absoluteString());
    require(again.has_value(), "a URL the type built parses");
    require(again->absoluteString() == url.absoluteString(), "the same text");
    require(again->scheme() == url.scheme() && again->host() == url.host() &&
                again->port() == url.port() &&
                again->percentEncodedPath() == url.percentEncodedPath() &&
                again->query() == url.query() && again->fragment() == url.fragment(),
            "the same parts");
}

void requireDerivedReparse(const URL& url) {
    requireReparses(url);
    requireReparses(url.standardized());
    requireReparses(url.deletingLastPathComponent());
    requireReparses(url.standardized().deletingLastPathComponent());
    url.lastPathComponent();
    url.pathExtension();
    url.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto newline = bytes.find('\n');
    const std::string_view first = bytes.substr(0, newline);
    const std::string_view second =
        newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);

    const auto base = URL::parse(first);
    if (base) {
        requireDerivedReparse(*base);
        if (const auto resolved = URL::parse(second, *base)) requireDerivedReparse(*resolved);
    }
    // A media location made from the text keeps it as given, and the URL
    // it parsed is one the type parses again; a bare path names a file.
    const mirl::MediaURL media{std::string(first)};
    require(media.absoluteString() == first, "the text as given");
    if (media.url()) requireDerivedReparse(*media.url());
    require(
        !first.starts_with('/') || first.find('\0') != std::string_view::npos || media.isFileURL(),
        "a bare path is a file");
    // A path of a local file, as the program turns any path into a URL.
    if (first.starts_with('/') && first.find('\0') == std::string_view::npos) {
        const URL file = URL::fileURL(first);
        requireDerivedReparse(file);
        require(URL::parse(file.absoluteString())->path() == file.path(), "the file's path");
    }
    return 0;
}
