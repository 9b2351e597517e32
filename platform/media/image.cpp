/*
 * Builds an image from a pixel buffer, throwing when the buffer's length does not fit the size.
 */
#include "platform/media/image.h"

#include <stdexcept>

namespace mirl::platform::media {

Image::Image(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height) {
    // The product is taken in size_t, not int; 2x3 needs exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("Image: pixel buffer does not match its size");
    }
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
}

}  // namespace mirl::platform::media
