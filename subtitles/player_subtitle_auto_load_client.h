#pragma once
// The automatic loader's client for a player: answers the loader's questions
// from the player's playback information and attaches through the player.
// The player keeps one for its whole life and hands it to the loader.
#include <memory>

#include "subtitles/subtitle_auto_loader.h"
#include "subtitles/subtitle_player_core.h"

namespace mirl {

class PlayerSubtitleAutoLoadClient final : public SubtitleAutoLoadClient {
  public:
    explicit PlayerSubtitleAutoLoadClient(std::weak_ptr<SubtitlePlayerCore> player);

    bool subtitleAutoLoadIsActive() const override;
    // False only when the video track id is 0.
    bool subtitleAutoLoadHasVideo() const override;
    // A SubRip or WebVTT file is attached already ("ass" files do not count).
    bool subtitleAutoLoadHasExternalSubtitle() const override;
    SubtitleMediaContext subtitleMediaContext() const override;
    void subtitleAutoLoadAttach(const std::string& fileURL) override;

  private:
    std::weak_ptr<SubtitlePlayerCore> player_;
};

}  // namespace mirl
