#pragma once

namespace mirl {

// A stateless holder of playback option defaults, shared process-wide; it
// reads no settings.
class PlaybackOptionDefaults {
  public:
    static PlaybackOptionDefaults& shared();

    PlaybackOptionDefaults(const PlaybackOptionDefaults&) = delete;
    PlaybackOptionDefaults& operator=(const PlaybackOptionDefaults&) = delete;

  private:
    PlaybackOptionDefaults() = default;
};

}  // namespace mirl
