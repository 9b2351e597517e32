/*
 * Answers the automatic loader from a player that it holds only weakly, so it does not keep the
 * player alive. Each method locks the pointer for the length of its call. Once the player is gone,
 * the questions are answered with false or an empty context, and attaching does nothing.
 */
#include "subtitles/player_subtitle_auto_load_client.h"

#include <sys/stat.h>

#include "foundation/logger.h"
#include "subtitles/directory_listing.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

PlayerSubtitleAutoLoadClient::PlayerSubtitleAutoLoadClient(std::weak_ptr<SubtitlePlayerCore> player)
    : player_(std::move(player)) {}

bool PlayerSubtitleAutoLoadClient::subtitleAutoLoadIsActive() const {
    const auto player = player_.lock();
    return player && player->isActive();
}

bool PlayerSubtitleAutoLoadClient::subtitleAutoLoadHasVideo() const {
    const auto player = player_.lock();
    // An unknown track id becomes -1 and so counts as having a video; only a reported 0 says there
    // is none.
    return player && player->videoTrackID().value_or(-1) != 0;
}

bool PlayerSubtitleAutoLoadClient::subtitleAutoLoadHasExternalSubtitle() const {
    const auto player = player_.lock();
    if (!player) return false;
    for (const std::optional<std::string>& name : player->subtitleTrackExternalFilenames()) {
        // Tracks with an absent or empty external filename are passed over, and one supported file
        // is enough.
        if (name && !name->empty() && SubtitleSupport::isSupportedExternalSubtitle(*name)) {
            return true;
        }
    }
    return false;
}

SubtitleMediaContext PlayerSubtitleAutoLoadClient::subtitleMediaContext() const {
    const auto player = player_.lock();
    if (!player) return {};
    return {player->mediaTitle(false), player->currentURL()};
}

void PlayerSubtitleAutoLoadClient::subtitleAutoLoadAttach(const std::string& fileURL) {
    const auto player = player_.lock();
    if (!player) return;
    const std::optional<std::string> path = DirectoryListing::localPath(fileURL);
    struct stat status {};
    // The file may have vanished since it was matched, so it is looked up again right before
    // loading. A URL without a local path is not loaded either and ends in the same warning.
    if (path && ::stat(path->c_str(), &status) == 0) {
        player->loadExternalSubFile(fileURL, true);
        player->needReloadQuickSettingsView();
        return;
    }
    Logger::log(
        [&] {
            return "Auto subtitle attach skipped; file missing: " + SubtitleLog::safeURL(fileURL);
        },
        Logger::Level::warning);
}

}  // namespace mirl
