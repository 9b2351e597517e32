#pragma once

#include <string_view>

namespace mirl::platform::media {

// Whether the layer reads files with this name extension (any case): one
// of the demuxers of the FFmpeg it runs on names the extension, or the
// extension is the usual one of a container FFmpeg tells by its content
// alone (MPEG program and transport streams, Ogg, ASF, RealMedia and a few
// more) and that container's demuxer is there.
bool readsFileExtension(std::string_view extension);

}  // namespace mirl::platform::media
