/*
 * Runs one encrypt or restore operation on the playing file, from the request to the final
 * message. A start method checks the player, opens a panel and checks again when the answer comes,
 * since playback went on meanwhile; then a job starts and reports back through event callbacks.
 * Both kinds share kind_ and progress_, from which the control bar draws its busy state. beginJob
 * must run before jobEvents, because the events remember the generation number it sets. Callbacks
 * of panels and jobs reach the controller through a weak pointer, so reports that come after its
 * destruction are dropped.
 */
#include "window/media_protection_controller.h"

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_protection_job.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_restoration_job.h"
#include "foundation/localization.h"
#include "foundation/media_url.h"
#include "player/osd_message.h"
#include "player/player_core.h"

namespace mirl {

namespace {

using ProtectionError = EncryptedMediaProtectionError;
using RestorationError = EncryptedMediaRestorationError;

MediaURL urlOf(const std::filesystem::path& path) {
    return MediaURL{media_url::fileURL(path.string())};
}

std::filesystem::path pathOf(const MediaURL& url) { return url.path(); }

// The failure's own text; the general one of an error without its own.
std::string descriptionOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const ProtectionError*>(&error)) return e->errorDescription();
    if (const auto* e = dynamic_cast<const RestorationError*>(&error)) return e->errorDescription();
    return error.what();
}

// Turns a stored exception back into an object that show can read. The pointer must not be null,
// as std::rethrow_exception requires; both callers deal with null, which means success, before
// they get here. show runs inside the handler, so it must not keep the reference it receives.
template <typename Show>
void showFailure(const std::exception_ptr& error, Show&& show) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        show(failure);
    } catch (...) {
        show(std::runtime_error("The operation could not be completed."));
    }
}

}  // namespace

// The player as the protection job sees it.
class MediaProtectionController::ProtectionPlayer final
    : public EncryptedMediaProtectionJob::Player {
  public:
    explicit ProtectionPlayer(MediaProtectionController& owner) : owner_(owner) {}
    bool canAdoptCurrentMedia(const std::filesystem::path& source) override {
        return owner_.player_.canAdoptCurrentMediaForProtection(urlOf(source));
    }
    bool isMediaOpenInAnotherPlayer(const std::filesystem::path& source) override {
        return owner_.isMediaOpenInAnotherPlayer(source);
    }
    double currentTime() override { return owner_.player_.playback().engine().currentTime(); }
    bool adoptCurrentMediaAsEncrypted(const std::filesystem::path& source,
                                      const std::filesystem::path& encrypted,
                                      std::shared_ptr<EncryptedMediaReader> reader) override {
        return owner_.player_.adoptCurrentMediaAsEncrypted(urlOf(source), urlOf(encrypted),
                                                           std::move(reader));
    }

  private:
    MediaProtectionController& owner_;
};

// The player as the restoration job sees it; it keeps the staged switch.
class MediaProtectionController::RestorationPlayer final
    : public EncryptedMediaRestorationJob::Player {
  public:
    explicit RestorationPlayer(MediaProtectionController& owner) : owner_(owner) {}
    // Looked up anew on each call, so the job gets null once the player has left the file or can
    // no longer restore it.
    std::shared_ptr<EncryptedMediaReader> authenticatedReader(
        const std::filesystem::path& source) override {
        return owner_.currentReader(source);
    }
    bool isMediaOpenInAnotherPlayer(const std::filesystem::path& source) override {
        return owner_.isMediaOpenInAnotherPlayer(source);
    }
    double currentTime() override { return owner_.player_.playback().engine().currentTime(); }
    bool stageRestoration(const std::filesystem::path& encrypted,
                          const std::filesystem::path& restored) override {
        // The token stands for one staged switch. Without one nothing was staged, and then commit
        // does nothing and rollback returns false.
        token_ = owner_.player_.stageCurrentMediaRestoration(urlOf(encrypted), urlOf(restored));
        return token_.has_value();
    }
    void commitRestoration() override {
        if (token_) owner_.player_.commitCurrentMediaRestoration(*token_);
        // Dropping the token turns a second commit, or a rollback after the commit, into a no-op.
        token_.reset();
    }
    bool rollbackRestoration() override {
        const bool back = token_ && owner_.player_.rollbackCurrentMediaRestoration(*token_);
        token_.reset();
        return back;
    }

  private:
    MediaProtectionController& owner_;
    std::optional<PlayerCore::CurrentMediaRestorationToken> token_;
};

// self_ is a shared cell holding the address of this object. Panels and jobs get a weak pointer to
// the cell, so they can test whether the controller still exists without keeping it alive.
MediaProtectionController::MediaProtectionController(PlayerCore& player,
                                                     std::shared_ptr<MediaProtectionPanels> panels,
                                                     std::function<QWidget*()> window,
                                                     std::function<void()> refresh)
    : player_(player),
      panels_(std::move(panels)),
      window_(std::move(window)),
      refresh_(std::move(refresh)),
      self_(std::make_shared<MediaProtectionController*>(this)) {}

MediaProtectionController::~MediaProtectionController() {
    // A job outlives its window: it rolls back on its own, unreported.
    suppressCompletionFeedback_ = true;
    // The flag is set before the cancel because a job may finish inside it, and finishJob reads
    // the flag then. The cell is cleared last, so a report made during the cancel still arrives
    // while later ones find null.
    cancelCurrentMediaProtection();
    *self_ = nullptr;
}

// MARK: - Starting

void MediaProtectionController::startCurrentMediaProtection() {
    if (panelPresented_ || isJobRunning() || !player_.canProtectCurrentMedia()) return;
    const auto url = player_.info().currentURL();
    if (!url) return;
    const std::filesystem::path source = pathOf(*url);
    if (isMediaOpenInAnotherPlayer(source)) {
        showProtectionError(ProtectionError(ProtectionError::Case::mediaIsOpenInAnotherWindow));
        return;
    }
    // Set before the panel is asked for, so the bar already shows encrypting at 0 and even an
    // answer given at once finds the state ready.
    panelPresented_ = true;
    kind_ = Kind::encrypt;
    progress_ = 0;
    refresh_();
    std::weak_ptr<MediaProtectionController*> weak = self_;
    panels_->requestProtection(
        source, window_(),
        [weak, source](std::optional<MediaProtectionPanels::ProtectionRequest> request) {
            const auto self = weak.lock();
            if (self && *self) (*self)->protectionRequested(source, std::move(request));
            // Moving from an optional leaves it engaged, so this runs in both cases. If the
            // controller is gone, nobody took the request and the password is still in it.
            if (request) EncryptedMediaFormat::secureZero(request->password);
        });
}

void MediaProtectionController::protectionRequested(
    const std::filesystem::path& source,
    std::optional<MediaProtectionPanels::ProtectionRequest> request) {
    // Must come before any reset: resetMediaProtectionControls keeps kind_ while a panel counts as
    // open, and the bar would stay busy.
    panelPresented_ = false;
    if (!request) return resetMediaProtectionControls();
    // Another file may have been opened while the panel was up, so the path the panel was opened
    // for is compared with what plays now.
    if (!player_.canProtectCurrentMedia() || !player_.isCurrentLocalMedia(urlOf(source))) {
        resetMediaProtectionControls();
        return showProtectionError(ProtectionError(ProtectionError::Case::currentMediaChanged));
    }
    if (isMediaOpenInAnotherPlayer(source)) {
        resetMediaProtectionControls();
        return showProtectionError(
            ProtectionError(ProtectionError::Case::mediaIsOpenInAnotherWindow));
    }
    runCurrentMediaProtection(source, request->outputURL, request->password);
    // The job was given its own copy of the password, so wiping this one does not disturb it.
    EncryptedMediaFormat::secureZero(request->password);
}

// Restoration passes through two dialogs, a confirmation and a choice of output. panelPresented_
// stays true across both, so no other operation can start between them.
void MediaProtectionController::startCurrentMediaRestoration() {
    if (panelPresented_ || isJobRunning() || !player_.canRestoreCurrentMedia()) return;
    const auto url = player_.info().currentURL();
    if (!url) return;
    const std::filesystem::path source = pathOf(*url);
    // The reader that playback unlocked is reused, so neither dialog has to ask for a password.
    // Without a reader the request ends in an error before the bar turns busy.
    auto reader = player_.authenticatedReaderForCurrentEncryptedMedia(*url);
    if (!reader) {
        return showRestorationError(RestorationError(RestorationError::Case::readerUnavailable));
    }
    if (isMediaOpenInAnotherPlayer(source)) {
        return showRestorationError(
            RestorationError(RestorationError::Case::mediaIsOpenInAnotherWindow));
    }
    panelPresented_ = true;
    kind_ = Kind::restore;
    progress_ = 0;
    refresh_();
    // The file under the name must still be the one playback unlocked.
    if (!EncryptedMediaFormat::isEncryptedFileURL(source) || !reader->refersToFile(source)) {
        // The flag goes down first, or the reset would leave kind_ at restore with no dialog to
        // follow.
        panelPresented_ = false;
        resetMediaProtectionControls();
        return showRestorationError(RestorationError(RestorationError::Case::invalidSource));
    }
    std::weak_ptr<MediaProtectionController*> weak = self_;
    // The lambda shares ownership of the reader, so it lives on even if the player lets go of it
    // while the dialog is up.
    panels_->confirmRestoration(source, window_(), [weak, source, reader](bool confirmed) {
        const auto self = weak.lock();
        if (!self || !*self) return;
        if (!confirmed) {
            (*self)->panelPresented_ = false;
            return (*self)->resetMediaProtectionControls();
        }
        (*self)->restorationConfirmed(source, reader);
    });
}

void MediaProtectionController::restorationConfirmed(const std::filesystem::path& source,
                                                     std::shared_ptr<EncryptedMediaReader> reader) {
    std::weak_ptr<MediaProtectionController*> weak = self_;
    panels_->requestRestorationOutput(
        source, reader->originalExtension(), window_(),
        [weak, source, reader](std::optional<std::filesystem::path> output) {
            const auto self = weak.lock();
            if (self && *self) (*self)->restorationOutputChosen(source, reader, std::move(output));
        });
}

void MediaProtectionController::restorationOutputChosen(
    const std::filesystem::path& source, std::shared_ptr<EncryptedMediaReader> reader,
    std::optional<std::filesystem::path> output) {
    panelPresented_ = false;
    if (!output) return resetMediaProtectionControls();
    // Tests that the player still has the same container open and unlocked. The reader found now
    // is discarded; the job gets the one that was checked against the file at the start.
    if (!currentReader(source)) {
        resetMediaProtectionControls();
        return showRestorationError(RestorationError(RestorationError::Case::currentMediaChanged));
    }
    if (isMediaOpenInAnotherPlayer(source)) {
        resetMediaProtectionControls();
        return showRestorationError(
            RestorationError(RestorationError::Case::mediaIsOpenInAnotherWindow));
    }
    runCurrentMediaRestoration(source, std::move(reader), std::move(*output));
}

// MARK: - Running

void MediaProtectionController::beginJob(Kind kind, const std::filesystem::path& source) {
    // Raising the number cuts off earlier jobs: if the last job ran as 4, this one is 5, and a
    // late report carrying 4 no longer matches in jobEvents.
    ++generation_;
    sourceURL_ = source;
    kind_ = kind;
    progress_ = 0;
    // A flag left set by an earlier cancel must not silence the end of this job.
    suppressCompletionFeedback_ = false;
    if (kind == Kind::encrypt) {
        showMessage("player.encrypt_started",
                    "Encrypting video in the background. Playback will continue.");
    } else {
        showMessage("player.restore_started",
                    "Restoring video in the background. Playback will continue.");
    }
}

void MediaProtectionController::runCurrentMediaProtection(const std::filesystem::path& source,
                                                          std::filesystem::path output,
                                                          std::string password) {
    beginJob(Kind::encrypt, source);
    EncryptedMediaJobEvents events = jobEvents(
        "player.encrypt_verifying", "Encryption finished. Verifying protected playback\u2026",
        &MediaProtectionController::finishMediaProtection);
    EncryptedMediaProtectionJob::Options options;
    options.pbkdfRounds = pbkdfRounds;
    options.verificationTimeout = verificationTimeout;
    protectionPlayer_ = std::make_shared<ProtectionPlayer>(*this);
    // isJobRunning() turns true with this assignment, and the refresh follows it so that the bar
    // is drawn from the running job. The adapter stays in protectionPlayer_ after the job ends,
    // until the next protection replaces it.
    protection_ = EncryptedMediaProtectionJob::start(
        source, {std::move(output), std::move(password)}, protectionPlayer_, std::move(events),
        std::move(options));
    refresh_();
}

void MediaProtectionController::runCurrentMediaRestoration(
    const std::filesystem::path& source, std::shared_ptr<EncryptedMediaReader> reader,
    std::filesystem::path output) {
    beginJob(Kind::restore, source);
    EncryptedMediaJobEvents events = jobEvents(
        "player.restore_verifying", "Restoration finished. Verifying ordinary playback\u2026",
        &MediaProtectionController::finishMediaRestoration);
    EncryptedMediaRestorationJob::Options options;
    options.verificationTimeout = verificationTimeout;
    restorationPlayer_ = std::make_shared<RestorationPlayer>(*this);
    restoration_ = EncryptedMediaRestorationJob::start(source, std::move(reader), std::move(output),
                                                       restorationPlayer_, std::move(events),
                                                       std::move(options));
    refresh_();
}

// Builds the callbacks for either kind; the callers differ in the verifying text and the finishing
// method. The two text pointers are captured without copying the characters, so they must outlive
// the job, as string literals do.
EncryptedMediaJobEvents MediaProtectionController::jobEvents(const char* verifyingKey,
                                                             const char* verifyingEnglish,
                                                             Finish finish) {
    const std::uint64_t generation = generation_;
    std::weak_ptr<MediaProtectionController*> weak = self_;
    // Reports of a job whose window is gone, or of an older job, are dropped.
    const auto current = [weak, generation]() -> MediaProtectionController* {
        const auto self = weak.lock();
        return self && *self && (*self)->generation_ == generation ? *self : nullptr;
    };
    EncryptedMediaJobEvents events;
    events.progress = [current](double fraction) {
        if (auto* self = current()) self->progressed(fraction);
    };
    events.verifying = [current, verifyingKey, verifyingEnglish] {
        if (auto* self = current()) self->showMessage(verifyingKey, verifyingEnglish);
    };
    events.finished = [current, finish](std::exception_ptr error) {
        if (auto* self = current()) (self->*finish)(error);
    };
    return events;
}

void MediaProtectionController::progressed(double fraction) {
    progress_ = fraction;
    refresh_();
}

// MARK: - Finishing

bool MediaProtectionController::finishJob() {
    // Everything is cleared before the caller shows its message, so the bar is idle by then. The
    // job pointers have to be gone before the reset at the end, whose refresh would otherwise
    // still see a running job.
    protection_.reset();
    restoration_.reset();
    sourceURL_.reset();
    kind_.reset();
    progress_ = 0;
    // Read and cleared together, so the silence covers the end of a single job.
    const bool suppressed = suppressCompletionFeedback_;
    suppressCompletionFeedback_ = false;
    resetMediaProtectionControls();
    return !suppressed;
}

void MediaProtectionController::finishMediaProtection(std::exception_ptr error) {
    if (!finishJob()) return;
    if (!error) {
        return showMessage("player.encrypt_complete",
                           "Video encrypted. The original file was removed.");
    }
    // A cancelled job ends with an error too. It is picked out before showFailure, so the user
    // gets a short on-screen message and no error panel.
    if (CancellationError::isCancellation(error)) {
        return showMessage("player.encrypt_canceled",
                           "Video encryption canceled. The original file was kept.");
    }
    showFailure(error, [this](const std::exception& failure) { showProtectionError(failure); });
}

void MediaProtectionController::finishMediaRestoration(std::exception_ptr error) {
    if (!finishJob()) return;
    if (!error) {
        return showMessage("player.restore_complete",
                           "Video restored. The encrypted file was removed.");
    }
    if (CancellationError::isCancellation(error)) {
        return showMessage("player.restore_canceled",
                           "Video restoration canceled. The encrypted file was kept.");
    }
    showFailure(error, [this](const std::exception& failure) { showRestorationError(failure); });
}

void MediaProtectionController::resetMediaProtectionControls() {
    // kind_ survives while a job or panel is active, since controlState() depends on it. Progress
    // falls back to 0 in either case.
    if (!isJobRunning() && !panelPresented_) kind_.reset();
    progress_ = 0;
    refresh_();
}

// This cancels a restoration as well as a protection. At most one of the two pointers is set, so
// the order of the tests does not matter. The result is what the job's cancel() returns, or false
// when no job runs.
bool MediaProtectionController::cancelCurrentMediaProtection() {
    // A job may end inside its cancel(), and its end lets go of it here.
    if (const auto job = protection_) return job->cancel();
    if (const auto job = restoration_) return job->cancel();
    return false;
}

void MediaProtectionController::windowWillClose() {
    if (cancelCurrentMediaProtection()) suppressCompletionFeedback_ = true;
}

void MediaProtectionController::controlsWillRefresh() {
    if (!sourceURL_) return;
    // During the commit the player itself moves from the source to the new file, so a mismatch is
    // expected then and must not be taken for the user leaving. Outside the commit, a different
    // current file cancels the job.
    const bool committing = (protection_ && protection_->isCommitInProgress()) ||
                            (restoration_ && restoration_->isCommitInProgress());
    if (committing || player_.isCurrentLocalMedia(urlOf(*sourceURL_))) return;
    cancelCurrentMediaProtection();
}

std::optional<MediaProtectionControlState> MediaProtectionController::controlState() const {
    // kind_ alone decides. It is set while a dialog is open too, so a panel waiting for its answer
    // shows as encrypting or restoring at 0.
    if (!kind_) return std::nullopt;
    return *kind_ == Kind::encrypt ? MediaProtectionControlState::encrypting(progress_)
                                   : MediaProtectionControlState::restoring(progress_);
}

// MARK: - Helpers

bool MediaProtectionController::isMediaOpenInAnotherPlayer(
    const std::filesystem::path& file) const {
    const MediaURL url = urlOf(file);
    for (PlayerCore* other : PlayerCore::playerCores()) {
        // Relies on the order of PlayerState: paused and the states before it count as open, later
        // ones do not. This player is left out because it is expected to have the file.
        if (other == &player_ || other->info().state() > PlayerState::paused) continue;
        if (other->isCurrentLocalMedia(url)) return true;
    }
    return false;
}

std::shared_ptr<EncryptedMediaReader> MediaProtectionController::currentReader(
    const std::filesystem::path& source) const {
    const MediaURL url = urlOf(source);
    // The player is checked first, so no reader is handed out for a file it has already left.
    if (!player_.canRestoreCurrentMedia() || !player_.isCurrentLocalMedia(url)) return nullptr;
    return player_.authenticatedReaderForCurrentEncryptedMedia(url);
}

void MediaProtectionController::showMessage(const char* key, const char* english) {
    player_.sendOSD(OSDMessage::custom(Localization::string(key, english)));
}

void MediaProtectionController::showProtectionError(const std::exception& error) {
    panels_->showProtectionError(descriptionOf(error), window_());
}

void MediaProtectionController::showRestorationError(const std::exception& error) {
    panels_->showRestorationError(descriptionOf(error), window_());
}

}  // namespace mirl
