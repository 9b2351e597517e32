/*
 * Plays an encrypted container through a loader built on an open reader, and reports null or one
 * exception. validate builds the loader and its asset and starts the probe; errorFor maps the
 * outcome. Failures other than cancellation share one error case, so only the text tells a failed
 * open from a failed seek.
 */
#include "encrypted-media/encrypted_media_playback_validator.h"

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_resource_loader.h"
#include "foundation/localization.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using Probe = EncryptedMediaPlaybackProbe;

std::string openFailureText() {
    return Localization::string("player.encrypt_error.validation",
                                "The encrypted video could not be opened for verification.");
}

std::exception_ptr errorFor(const Probe::Result& result) {
    switch (result.outcome) {
        case Probe::Outcome::passed:
            return nullptr;
        case Probe::Outcome::cancelled:
            return std::make_exception_ptr(CancellationError());
        // The item's own text wins when there is one; a duration that did not load brings none and
        // gets the general text.
        case Probe::Outcome::notReady:
            return std::make_exception_ptr(EncryptedMediaProtectionError::playbackValidationFailed(
                result.itemError.value_or(openFailureText())));
        case Probe::Outcome::seekFailed:
            break;
    }
    return std::make_exception_ptr(EncryptedMediaProtectionError::playbackValidationFailed(
        Localization::string("player.encrypt_error.seek_validation",
                             "The encrypted video opened but failed its seek verification.")));
}

}  // namespace

std::shared_ptr<EncryptedMediaPlaybackProbe> EncryptedMediaPlaybackValidator::validate(
    std::shared_ptr<EncryptedMediaReader> reader, double probeTime, double timeout,
    std::function<void(std::exception_ptr)> done) {
    auto loader = std::make_shared<EncryptedMediaResourceLoader>(std::move(reader));
    auto asset = loader->makeAsset();
    if (!asset) {
        // No probe will run on this path to cancel the loader.
        loader->cancel();
        // Posting lets the caller store the null probe first: the protection job sets its probe
        // from the return value and clears it in done.
        platform::dispatch::MainQueue::post([done = std::move(done)] {
            done(std::make_exception_ptr(
                EncryptedMediaProtectionError::playbackValidationFailed(openFailureText())));
        });
        return nullptr;
    }
    return Probe::start(std::move(asset), probeTime, timeout,
                        [loader, done = std::move(done)](Probe::Result result) {
                            loader->cancel();
                            done(errorFor(result));
                        });
}

}  // namespace mirl
