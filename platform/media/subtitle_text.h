#pragma once
// Internal: the plain text of a subtitle event as FFmpeg's text decoders
// give it (an ASS "Dialogue" payload: nine comma-separated fields, then the
// text with {\override} tags and \N line breaks).
#include <string>

namespace mirl::platform::media {

std::string plainTextFromASS(const std::string& event);

}  // namespace mirl::platform::media
