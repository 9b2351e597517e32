#include "platform/media/video_sink.h"

#include <algorithm>

namespace mirl::platform::media {

Rect aspectFitRect(Size content, Rect bounds) {
    if (content.width <= 0 || content.height <= 0 || bounds.width <= 0 || bounds.height <= 0)
        return {bounds.x, bounds.y, 0, 0};
    const double scale = std::min(bounds.width / content.width, bounds.height / content.height);
    const double w = content.width * scale;
    const double h = content.height * scale;
    return {bounds.x + (bounds.width - w) / 2, bounds.y + (bounds.height - h) / 2, w, h};
}

}  // namespace mirl::platform::media
