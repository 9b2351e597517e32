/*
 * Checks that a restored file opens, plays and seeks, and turns the probe's result into one
 * exception pointer, null for success. validate picks the asset by asTransportStream, straight
 * from the path or through a loader, and hands it to the probe; errorFor translates what comes
 * back. The probe's completion owns the loader, which keeps it alive for as long as the probe may
 * read.
 */
#include "encrypted-media/encrypted_media_plaintext_playback_validator.h"

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_playback_probe.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/local_mpegts_resource_loader.h"
#include "foundation/localization.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

using Probe = EncryptedMediaPlaybackProbe;
using Error = EncryptedMediaRestorationError;

std::string openFailureText() {
    return Localization::string("player.restore_error.validation",
                                "The restored video could not be opened for verification.");
}

std::exception_ptr errorFor(const Probe::Result& result) {
    switch (result.outcome) {
        case Probe::Outcome::passed:
            return nullptr;
        case Probe::Outcome::cancelled:
            return std::make_exception_ptr(CancellationError());
        case Probe::Outcome::notReady:
            return std::make_exception_ptr(
                Error::playbackValidationFailed(result.itemError.value_or(openFailureText())));
        // This outcome carries no item text and has an error case of its own, built after the
        // switch.
        case Probe::Outcome::seekFailed:
            break;
    }
    return std::make_exception_ptr(Error(Error::Case::seekValidationFailed));
}

}  // namespace

std::shared_ptr<EncryptedMediaPlaybackProbe> EncryptedMediaPlaintextPlaybackValidator::validate(
    const std::filesystem::path& url, bool asTransportStream, double probeTime, double timeout,
    std::function<void(std::exception_ptr)> done) {
    std::shared_ptr<LocalMPEGTSResourceLoader> loader;
    std::shared_ptr<platform::media::Asset> asset;
    if (asTransportStream) {
        try {
            loader = std::make_shared<LocalMPEGTSResourceLoader>(url);
            asset = loader->makeAsset();
        } catch (const std::exception&) {
            // The loader's own reason is not the user's concern here.
        }
        // Also null after a throw: loader is empty if its constructor threw, but set if makeAsset
        // did, and then it still has to be cancelled.
        if (!asset) {
            if (loader) loader->cancel();
            // Posted, not called here, so done never runs before validate has returned its null
            // probe.
            platform::dispatch::MainQueue::post([done = std::move(done)] {
                done(std::make_exception_ptr(Error::playbackValidationFailed(openFailureText())));
            });
            return nullptr;
        }
    } else {
        asset = platform::media::Asset::make(url.string());
    }
    return Probe::start(std::move(asset), probeTime, timeout,
                        [loader, done = std::move(done)](Probe::Result result) {
                            if (loader) loader->cancel();
                            done(errorFor(result));
                        });
}

}  // namespace mirl
