// The artwork's PNG writer: lossless for opaque and translucent pictures,
// empty and quiet when stopped or refused by libpng.
#include "app/artwork_png_encoder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

namespace mirl {
namespace {

QImage pattern(QImage::Format format) {
    QImage image(97, 61, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, (x ^ y) % 256, 40 + y * 3));
    }
    return image;
}

TEST(ArtworkPngEncoderTest, DecodesToTheSamePixels) {
    const std::atomic<bool> running{false};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_RGBA8888, QImage::Format_RGB888}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(format)));
        const QImage source = pattern(format);
        const auto bytes = ArtworkPngEncoder::encode(source, 1, running);
        ASSERT_TRUE(bytes);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(*bytes, "PNG"));
        EXPECT_EQ(decoded.hasAlphaChannel(), source.hasAlphaChannel());
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
                  source.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(ArtworkPngEncoderTest, NothingComesOfAStoppedOrRefusedPicture) {
    const std::atomic<bool> stopped{true}, running{false};
    EXPECT_FALSE(ArtworkPngEncoder::encode(pattern(QImage::Format_RGB32), 1, stopped));
    EXPECT_FALSE(ArtworkPngEncoder::encode(QImage(), 1, running));
    // Wider than libpng writes by default: its error ends the encoding
    // without a word on standard error.
    testing::internal::CaptureStderr();
    const auto refused =
        ArtworkPngEncoder::encode(QImage(1'000'001, 1, QImage::Format_RGB888), 1, running);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace mirl
