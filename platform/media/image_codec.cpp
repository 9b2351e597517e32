/*
 * Converts between packed RGBA images and JPEG through TurboJPEG, and writes PNG through
 * libavcodec. Each function creates its own codec state and releases it on return, so calls share
 * nothing. A null image, empty input or a failing library call gives an empty optional, not an
 * exception.
 */
#include "platform/media/image_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace mirl::platform::media::ImageCodec {
namespace {

// Lets unique_ptr own the C handle, so every early return below releases it.
struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace

// JPEG stores no alpha, so transparency is dropped, not blended against a background.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, double quality) {
    if (image.isNull()) return std::nullopt;
    TjHandle handle{tjInitCompress()};
    if (!handle) return std::nullopt;
    // TurboJPEG takes 1 to 100: 0.75 becomes 75, 0 is raised to 1 and 1.2 is cut to 100.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    // A null buffer makes TurboJPEG allocate the output itself, so it must go back through tjFree;
    // the result is a copy.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjCompress2(handle.get(), image.data(), image.width(), image.bytesPerRow(), image.height(),
                    TJPF_RGBA, &out, &outSize, TJSAMP_420, q, TJFLAG_ACCURATEDCT);
    std::optional<std::vector<std::uint8_t>> result;
    if (rc == 0 && out) result.emplace(out, out + outSize);
    tjFree(out);
    return result;
}

std::optional<PixelSize> jpegPixelSize(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    TjHandle handle{tjInitDecompress()};
    if (!handle) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // The call requires the subsampling and colour space outputs, though only the size is used.
    if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        return std::nullopt;
    }
    return PixelSize{width, height};
}

// Applies no size limit of its own: the buffer is allocated from the header's size before any
// pixel is decoded, and 4000x3000 takes 48,000,000 bytes. Callers wanting a bound should check
// jpegPixelSize first.
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    TjHandle handle{tjInitDecompress()};
    if (!handle) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // A pitch of width * 4 leaves no row padding, which the Image constructor's length check
    // relies on. Any nonzero result discards the whole buffer, even if part of the picture was
    // decoded.
    if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), rgba.data(), width, width * 4,
                      height, TJPF_RGBA, 0) != 0) {
        return std::nullopt;
    }
    return Image(width, height, std::move(rgba));
}

std::optional<std::vector<std::uint8_t>> encodePng(const Image& image) {
    if (image.isNull()) return std::nullopt;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) return std::nullopt;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context{
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); }};
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame{av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); }};
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet{av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); }};
    if (!context || !frame || !packet) return std::nullopt;
    context->width = image.width();
    context->height = image.height();
    context->pix_fmt = AV_PIX_FMT_RGBA;
    // avcodec_open2 needs a time base for a video encoder, even though a single picture has no
    // timing.
    context->time_base = AVRational{1, 25};
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return std::nullopt;
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = image.width();
    frame->height = image.height();
    // The encoder only reads the frame, so it can point at the shared pixels.
    frame->data[0] = const_cast<std::uint8_t*>(image.data());
    // The frame has no buffer reference, so freeing it leaves the pixels to the image, which must
    // stay alive through the call.
    frame->linesize[0] = image.bytesPerRow();
    if (avcodec_send_frame(context.get(), frame.get()) < 0) return std::nullopt;
    // A null frame starts draining, so the encoder gives up whatever it still holds.
    if (avcodec_send_frame(context.get(), nullptr) < 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    // The loop stops at the first nonzero code, normally end of stream after the drain. Packet
    // bytes are appended before the unref, which releases them.
    while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace mirl::platform::media::ImageCodec
