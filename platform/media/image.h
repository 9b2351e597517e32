#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace mirl::platform::media {

// An immutable picture: 8-bit RGBA, straight alpha, rows top to bottom with
// no padding. Copies share the pixels, so images pass between threads cheaply.
class Image {
  public:
    Image() = default;
    // `rgba` must hold width * height * 4 bytes.
    Image(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return width_ * 4; }
    const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
    bool isNull() const { return !pixels_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

}  // namespace mirl::platform::media
