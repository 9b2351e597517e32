#pragma once

namespace mirl {

// The kind of a playback track; also the key of the file-extension tables.
enum class TrackType { audio, video, sub, secondSub };

}  // namespace mirl
