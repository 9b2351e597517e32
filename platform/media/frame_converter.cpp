/*
 * Turns decoded frames into BGRA pictures in two stages: swscale converts and scales in the
 * frame's own orientation, then the result is turned by whole quarter turns. With no turn, scaling
 * writes straight into a pooled picture; otherwise it fills a scratch picture that is then rotated
 * into a pooled one. The swscale context, scratch picture and pool persist between calls without a
 * lock, so one converter must not run two conversions at once.
 */
#include "platform/media/frame_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace mirl::platform::media {

// Looks only at a, b, c and d and compares them exactly. A transform that is mirrored, scaled or
// off by a rounding error falls through to 0 and is shown unturned.
int quarterTurnsFor(const AffineTransform& t) {
    if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) return 1;
    if (t.a == -1 && t.d == -1 && t.b == 0 && t.c == 0) return 2;
    if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0) return 3;
    return 0;
}

FrameConverter::~FrameConverter() {
    if (sws_) sws_freeContext(sws_);
}

// The sample aspect ratio stretches the width only, and an unset one (0) counts as square pixels.
// A 720x576 frame at 16:15 gives 768x576, or 576x768 when the number of turns is odd.
Size FrameConverter::displaySize(const AVFrame* frame) const {
    double w = frame->width;
    if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
        w = w * frame->sample_aspect_ratio.num / frame->sample_aspect_ratio.den;
    const double h = frame->height;
    return (quarterTurns_ & 1) ? Size{h, w} : Size{w, h};
}

namespace {

// Rows are packed in both pictures, so a pixel's index is y * width + x. For a 3x2 input and one
// turn the output is 2x3: (0,0) lands at (1,0), the top right, and (2,1) at (0,2). The two
// pictures must be distinct, since pixels are written while others are still to be read.
void rotate(const VideoImage& in, VideoImage& out, int quarterTurns) {
    const bool swap = quarterTurns & 1;
    out.width = swap ? in.height : in.width;
    out.height = swap ? in.width : in.height;
    out.bytesPerRow = out.width * 4;
    out.pixels.resize(static_cast<size_t>(out.bytesPerRow) * static_cast<size_t>(out.height));
    const auto* src = reinterpret_cast<const uint32_t*>(in.pixels.data());
    auto* dst = reinterpret_cast<uint32_t*>(out.pixels.data());
    const int w = in.width, h = in.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx, dy;
            if (quarterTurns == 1)
                dx = h - 1 - y, dy = x;
            else if (quarterTurns == 2)
                dx = w - 1 - x, dy = h - 1 - y;
            else
                dx = y, dy = w - 1 - x;
            dst[static_cast<size_t>(dy) * static_cast<size_t>(out.width) +
                static_cast<size_t>(dx)] =
                src[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        }
    }
}

}  // namespace

// A reused picture still has its old pixels, so the caller must overwrite all of them.
std::shared_ptr<VideoImage> FrameConverter::acquire(int width, int height) {
    for (auto& pooled : pool_) {
        // Held only by the pool: no sink can still be reading it.
        if (pooled.use_count() == 1 && pooled->width == width && pooled->height == height)
            return pooled;
    }
    auto image = std::make_shared<VideoImage>();
    image->width = width;
    image->height = height;
    image->bytesPerRow = width * 4;
    image->pixels.resize(static_cast<size_t>(image->bytesPerRow) * static_cast<size_t>(height));
    if (pool_.size() >= poolSize_) {
        // Make room: drop a picture of another size, or one still held.
        for (auto it = pool_.begin(); it != pool_.end(); ++it) {
            if ((*it)->width != width || (*it)->height != height || it->use_count() > 1) {
                pool_.erase(it);
                break;
            }
        }
    }
    // A holder may let go after the search above, leaving nothing to erase; the new picture is
    // then handed out unpooled and the limit still holds. Erasing drops only the pool's reference,
    // so a held picture lives on with its holder.
    if (pool_.size() < poolSize_) pool_.push_back(image);
    return image;
}

std::shared_ptr<VideoImage> FrameConverter::convert(const AVFrame* frame, int width, int height) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    // One missing dimension replaces both, so a width given alone is not kept.
    if (width <= 0 || height <= 0) {
        const Size d = displaySize(frame);
        width = std::max(1, static_cast<int>(std::lround(d.width)));
        height = std::max(1, static_cast<int>(std::lround(d.height)));
    }
    // Scale into the unrotated orientation, then turn.
    const bool swap = quarterTurns_ & 1;
    // For a 1080x1920 request with one turn, scaling produces 1920x1080 and the turn swaps it
    // back.
    const int scaleW = swap ? height : width;
    const int scaleH = swap ? width : height;
    // A context is fixed to its sizes and source format, so it is reused until one of them
    // changes.
    if (!sws_ || srcW_ != frame->width || srcH_ != frame->height || srcFormat_ != frame->format ||
        dstW_ != scaleW || dstH_ != scaleH) {
        if (sws_) sws_freeContext(sws_);
        const auto open = [&](int threads) {
            SwsContext* context = sws_alloc_context();
            if (!context) return static_cast<SwsContext*>(nullptr);
            av_opt_set_int(context, "srcw", frame->width, 0);
            av_opt_set_int(context, "srch", frame->height, 0);
            av_opt_set_int(context, "src_format", frame->format, 0);
            av_opt_set_int(context, "dstw", scaleW, 0);
            av_opt_set_int(context, "dsth", scaleH, 0);
            av_opt_set_int(context, "dst_format", AV_PIX_FMT_BGRA, 0);
            av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(context, "threads", threads, 0);
            if (sws_init_context(context, nullptr, nullptr) < 0) {
                sws_freeContext(context);
                return static_cast<SwsContext*>(nullptr);
            }
            return context;
        };
        // hardware_concurrency() may be 0, which clamps to 1; 6 gives 3 and 16 gives 4.
        const int threads =
            static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
        sws_ = open(threads);
        // Its slice threads may be what could not be had (a process short of
        // address space): one thread still makes the picture.
        if (!sws_ && threads > 1) sws_ = open(1);
        // The context is null here, not the freed one, so the next call tries to build it again.
        if (!sws_) return nullptr;
        srcW_ = frame->width, srcH_ = frame->height, srcFormat_ = frame->format, dstW_ = scaleW,
        dstH_ = scaleH;
    }
    // Unturned pictures are scaled straight into the one handed out.
    VideoImage* target = &unturned_;
    std::shared_ptr<VideoImage> image;
    if (quarterTurns_ == 0) {
        image = acquire(scaleW, scaleH);
        target = image.get();
    } else {
        unturned_.width = scaleW;
        unturned_.height = scaleH;
        unturned_.bytesPerRow = scaleW * 4;
        unturned_.pixels.resize(static_cast<size_t>(scaleW) * 4 * static_cast<size_t>(scaleH));
    }
    uint8_t* planes[4] = {target->pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {target->bytesPerRow, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return nullptr;
    if (quarterTurns_ == 0) return image;
    auto turned =
        acquire((quarterTurns_ & 1) ? scaleH : scaleW, (quarterTurns_ & 1) ? scaleW : scaleH);
    rotate(unturned_, *turned, quarterTurns_);
    return turned;
}

}  // namespace mirl::platform::media
