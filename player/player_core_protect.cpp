// Protecting the playing file (playing on from its encrypted copy) and
// restoring a playing encrypted file (playing on from its plain copy). The
// window does the file work; the player checks that the file really is the
// one playing, has the engine swap the asset, and moves everything it keeps
// by path or resume name to the new file.

#include <filesystem>
#include <system_error>

#include "encrypted-media/encrypted_media_format.h"
#include "engine/media_url_text.h"
#include "foundation/media_url.h"
#include "foundation/notification_names.h"
#include "foundation/utility_resume_positions.h"
#include "player/player_core.h"

namespace mirl {

namespace {

std::string filePath(const MediaURL& url) { return url.path(); }

}  // namespace

bool PlayerCore::isEncryptedFile(const MediaURL& url) {
    return isFileURL(url) && EncryptedMediaFormat::isEncryptedFileURL(url.path());
}

std::string PlayerCore::localMediaKey(const MediaURL& url) {
    const std::filesystem::path path = filePath(url);
    std::error_code error;
    // Follows the links of the part that exists; the rest is kept as given.
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    return (error ? path : resolved).lexically_normal().string();
}

bool PlayerCore::isEligibleForProtectOrRestore() const {
    if (!isLoaded(info_.state()) || info_.isNetworkResource) return false;
    const auto vid = info_.vid.get();
    if (!vid || *vid == 0) return false;
    const auto& url = info_.currentURL();
    return url && isFileURL(*url);
}

bool PlayerCore::canProtectCurrentMedia() const {
    return isEligibleForProtectOrRestore() && !isEncryptedFile(*info_.currentURL());
}

bool PlayerCore::canRestoreCurrentMedia() const {
    if (!isEligibleForProtectOrRestore()) return false;
    const MediaURL url = *info_.currentURL();
    return isEncryptedFile(url) && playback_->engine().canAdoptCurrentLocalMedia(url) &&
           authenticatedReaderForCurrentEncryptedMedia(url) != nullptr;
}

bool PlayerCore::isCurrentLocalMedia(const MediaURL& url) const {
    const auto& current = info_.currentURL();
    if (!current || !isFileURL(*current) || !isFileURL(url)) return false;
    return localMediaKey(*current) == localMediaKey(url);
}

bool PlayerCore::canAdoptCurrentMediaForProtection(const MediaURL& url) const {
    return isCurrentLocalMedia(url) && playback_->engine().canAdoptCurrentLocalMedia(url);
}

std::shared_ptr<EncryptedMediaReader> PlayerCore::authenticatedReaderForCurrentEncryptedMedia(
    const MediaURL& expectedURL) const {
    if (!isCurrentLocalMedia(expectedURL) || !isEncryptedFile(expectedURL)) return nullptr;
    return playback_->engine().authenticatedReaderForCurrentEncryptedMedia(expectedURL);
}

std::optional<PlayerCore::CurrentMediaRestorationToken> PlayerCore::stageCurrentMediaRestoration(
    const MediaURL& encryptedURL, const MediaURL& restoredURL) {
    if (!canRestoreCurrentMedia() || !isCurrentLocalMedia(encryptedURL)) return std::nullopt;
    if (!isFileURL(restoredURL) || isEncryptedFile(restoredURL)) return std::nullopt;
    if (localMediaKey(encryptedURL) == localMediaKey(restoredURL)) return std::nullopt;
    auto engineToken =
        playback_->engine().stageCurrentEncryptedMediaRestoration(encryptedURL, restoredURL);
    if (!engineToken) return std::nullopt;
    return CurrentMediaRestorationToken{std::move(*engineToken), encryptedURL, restoredURL};
}

bool PlayerCore::rollbackCurrentMediaRestoration(const CurrentMediaRestorationToken& token) {
    return playback_->engine().rollbackCurrentEncryptedMediaRestoration(token.engineToken);
}

bool PlayerCore::commitCurrentMediaRestoration(const CurrentMediaRestorationToken& token) {
    playback_->engine().commitCurrentEncryptedMediaRestoration(token.engineToken);
    finalizeCurrentMediaPathReplacement(token.encryptedURL, token.restoredURL, true,
                                        "encrypted-media-restored");
    return true;
}

bool PlayerCore::adoptCurrentMediaAsEncrypted(const MediaURL& sourceURL,
                                              const MediaURL& encryptedURL,
                                              std::shared_ptr<EncryptedMediaReader> reader) {
    if (!isCurrentLocalMedia(sourceURL)) return false;
    if (!playback_->engine().adoptCurrentLocalMediaAsEncrypted(sourceURL, encryptedURL,
                                                               std::move(reader))) {
        return false;
    }
    const auto plainResumeName = info_.resumeStateMd5();
    finalizeCurrentMediaPathReplacement(sourceURL, encryptedURL, false, "encrypted-media-adopted");
    // Even in privacy mode: a position kept under the plain file's name would
    // tell what was watched once the plain file is gone.
    if (plainResumeName && plainResumeName != info_.resumeStateMd5()) {
        try {
            Utility::deleteWatchLaterConfig(*plainResumeName);
        } catch (const std::exception&) {
        }
    }
    return true;
}

void PlayerCore::finalizeCurrentMediaPathReplacement(const MediaURL& from, const MediaURL& to,
                                                     bool regenerateThumbnails,
                                                     const std::string& refreshSource) {
    const auto oldResumeName = info_.resumeStateMd5();
    const auto oldCached = info_.getCachedVideoDurationAndProgress(filePath(from));
    const auto oldMetadata = info_.getCachedMetadata(filePath(from));

    // A strip still being made is of the old path: its result must not land.
    cancelThumbnailGeneration();
    thumbnailGeneration.withLock([](std::uint64_t& generation) { ++generation; });
    info_.thumbnails.set({});
    info_.thumbnailsReady.set(false);
    info_.thumbnailsProgress.set(0);

    info_.setCurrentURL(to);
    info_.isNetworkResource = false;
    info_.shouldAutoLoadFiles = false;

    double duration =
        info_.videoDuration ? info_.videoDuration->second : playback_->engine().duration();
    if (!(duration > 0)) duration = oldCached && oldCached->duration ? *oldCached->duration : 0;
    const std::optional<double> position = info_.videoPosition
                                               ? std::optional(info_.videoPosition->second)
                                               : (oldCached ? oldCached->progress : std::nullopt);
    info_.setCachedVideoDurationAndProgress(
        filePath(to), {duration > 0 ? std::optional(duration) : std::nullopt, position});
    if (oldMetadata) info_.setCachedMetadata(filePath(to), *oldMetadata);

    postNotification(notification_names::mirlMediaTitleChanged());
    shell().updateNowPlayingInfo(true);

    const auto newResumeName = info_.resumeStateMd5();
    if (oldResumeName) thumbnails_->remove(*oldResumeName);
    if (newResumeName && newResumeName != oldResumeName) thumbnails_->remove(*newResumeName);

    if (!Preference::boolValue(Preference::Key::incognitoMode)) {
        shell().replacePlaybackHistory(from, to, duration);
        savePlaybackPosition();
        if (oldResumeName && newResumeName != oldResumeName) {
            try {
                Utility::deleteWatchLaterConfig(*oldResumeName);
            } catch (const std::exception&) {
                // The old position only goes stale; the new file has its own.
            }
        }
        if (Preference::boolValue(Preference::Key::recordRecentFiles) &&
            Preference::boolValue(Preference::Key::trackAllFilesInRecentOpenMenu)) {
            shell().noteNewRecentDocumentURL(to);
        }
    }
    mainWindow_->refreshLiquidControlsFromPlayback(refreshSource);
    if (regenerateThumbnails) generateThumbnails();
}

}  // namespace mirl
