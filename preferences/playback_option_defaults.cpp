/*
 * Builds the one shared instance on the first call to shared().
 */
#include "preferences/playback_option_defaults.h"

namespace mirl {

PlaybackOptionDefaults& PlaybackOptionDefaults::shared() {
    static PlaybackOptionDefaults instance;
    return instance;
}

}  // namespace mirl
