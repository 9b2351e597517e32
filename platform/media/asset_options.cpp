/*
 * Builds the default User-Agent at compile time from the version in libavformat's headers.
 */
#include "platform/media/asset_options.h"

extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

namespace mirl::platform::media {

std::string defaultUserAgent() { return "Lavf/" AV_STRINGIFY(LIBAVFORMAT_VERSION); }

}  // namespace mirl::platform::media
