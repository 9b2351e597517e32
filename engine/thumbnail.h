#pragma once
#include "platform/media/image.h"

namespace mirl {

// One seek-bar preview: the time it was requested for (seconds) and its image.
struct Thumbnail {
    double realTime = 0;
    platform::media::Image cgImage;
};

}  // namespace mirl
