/*
 * Turns a picture into PNG bytes in memory. The encoder converts the pixels, sets up libpng's
 * structures and has writeImage feed the rows, while appendBytes collects the output in the
 * encoder's own array. An error or a cancel makes writeImage return false, and the structures are
 * freed either way.
 */
#include "app/artwork_png_encoder.h"

#include <png.h>

#include <csetjmp>

namespace mirl {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Given instead of null, for which libpng would use its own flush and take the byte array for a
// FILE.
void flushNothing(png_structp) {}

// libpng's error handler must not return; the 1 makes setjmp in writeImage yield nonzero, hence
// false.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

// libpng jumps back here on an error: nothing in this frame has a
// destructor, and nothing it set is read after the jump.
bool writeImage(png_structp png, png_infop info, const QImage& image, int colorType,
                int compressionLevel, const std::atomic<bool>& cancelled) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    png_write_info(png, info);
    for (int row = 0; row < image.height(); ++row) {
        if (cancelled.load(std::memory_order_relaxed)) return false;
        png_write_row(png, image.constScanLine(row));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<QByteArray> ArtworkPngEncoder::encode(const QImage& image, int compressionLevel,
                                                    const std::atomic<bool>& cancelled) {
    if (image.isNull() || cancelled.load()) return std::nullopt;
    const bool alpha = image.hasAlphaChannel();
    // The layout must match the colour type passed below: a 97-pixel row is read as 388 bytes with
    // alpha, 291 without, and any padding after it is ignored.
    const QImage rows =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &bytes, appendBytes, flushNothing);
        written = writeImage(png, info, rows, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                             compressionLevel, cancelled);
    }
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return bytes;
}

}  // namespace mirl
