#pragma once
// Internal to platform/media: the one way the layer frees a decoder it
// played with (see decoder_disposal.h for when that is done off the thread).
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mirl::platform::media {

// Frees `decoder` (null afterwards), in the call until the program is
// ending, on the disposal thread from then on.
void disposeDecoder(AVCodecContext*& decoder);

}  // namespace mirl::platform::media
