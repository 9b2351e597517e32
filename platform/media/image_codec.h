#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/image.h"

namespace mirl::platform::media::ImageCodec {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// One complete baseline JPEG file of the image; `quality` is 0…1 (0.75 is
// the usual lossy setting). None when encoding fails.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, double quality);

// The pixel size stated in a JPEG file's header, read without decoding the
// picture, so callers can bound the decode. None for anything that is not a
// readable JPEG header.
std::optional<PixelSize> jpegPixelSize(std::span<const std::uint8_t> bytes);

// The decoded picture of a JPEG file, or none.
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes);

// One complete PNG file of the image (RGBA), or none.
std::optional<std::vector<std::uint8_t>> encodePng(const Image& image);

}  // namespace mirl::platform::media::ImageCodec
