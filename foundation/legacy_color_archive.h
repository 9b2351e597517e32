#pragma once
// Reads the colours that earlier versions stored with the old non-keyed
// archiver: a "typedstream" archive (header "streamtyped" or "typedstream",
// streamer version 4) whose root object is of class NSColor, holding a
// colour-space byte and float components.

#include <cstdint>
#include <optional>
#include <span>

#include "foundation/playback_color.h"

namespace mirl::LegacyColorArchive {

// The colour of an archived RGB, grey or CMYK colour, as device RGB with its
// components clamped to 0...1. None for any other archive, any other object
// (named and pattern colours included) and any malformed or cut-short data;
// no input makes it fail in any other way.
std::optional<PlaybackColor> decode(std::span<const std::uint8_t> data);

}  // namespace mirl::LegacyColorArchive
