#pragma once
// Protecting the playing file into a container and restoring a playing
// container to a plain file, from the window: at most one job at a time,
// its panel, its progress on the control bar, its on-screen messages and
// its failures explained. The jobs do the file work; this keeps the
// window's side: the checks before and after the panel, the generation
// that makes late reports of an older job harmless, cancellation when the
// player leaves the file or the window closes. Main thread only.

#include <QPointer>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "controls/media_protection_control_state.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_job_control.h"
#include "window/media_protection_panels.h"

class QWidget;

namespace mirl {

class EncryptedMediaProtectionJob;
class EncryptedMediaReader;
class EncryptedMediaRestorationJob;
class PlayerCore;

class MediaProtectionController {
  public:
    enum class Kind { encrypt, restore };

    // `refresh` redraws the control bar from controlState().
    MediaProtectionController(PlayerCore& player, std::shared_ptr<MediaProtectionPanels> panels,
                              std::function<QWidget*()> window, std::function<void()> refresh);
    ~MediaProtectionController();
    MediaProtectionController(const MediaProtectionController&) = delete;
    MediaProtectionController& operator=(const MediaProtectionController&) = delete;

    void startCurrentMediaProtection();
    void startCurrentMediaRestoration();
    // True when a job was running (it may be past the point of stopping).
    bool cancelCurrentMediaProtection();
    // The window closes: the running job stops without a message.
    void windowWillClose();
    // The bar's refresh: a job whose file the player has left is stopped.
    void controlsWillRefresh();

    // Busy states while a panel is open or a job runs; none otherwise (the
    // bar then shows what the player can do).
    std::optional<MediaProtectionControlState> controlState() const;
    bool isJobRunning() const { return protection_ || restoration_; }
    std::optional<Kind> operationKind() const { return kind_; }
    double progress() const { return progress_; }

    // Tests answer the dialogs themselves.
    void setPanels(std::shared_ptr<MediaProtectionPanels> panels) { panels_ = std::move(panels); }

    // The window keeps the defaults; tests make new containers faster.
    std::uint32_t pbkdfRounds = EncryptedMediaFormat::defaultPBKDFRounds;
    double verificationTimeout = 30;

  private:
    class ProtectionPlayer;
    class RestorationPlayer;

    bool isMediaOpenInAnotherPlayer(const std::filesystem::path& file) const;
    void protectionRequested(const std::filesystem::path& source,
                             std::optional<MediaProtectionPanels::ProtectionRequest> request);
    void runCurrentMediaProtection(const std::filesystem::path& source,
                                   std::filesystem::path output, std::string password);
    void runCurrentMediaRestoration(const std::filesystem::path& source,
                                    std::shared_ptr<EncryptedMediaReader> reader,
                                    std::filesystem::path output);
    void restorationConfirmed(const std::filesystem::path& source,
                              std::shared_ptr<EncryptedMediaReader> reader);
    void restorationOutputChosen(const std::filesystem::path& source,
                                 std::shared_ptr<EncryptedMediaReader> reader,
                                 std::optional<std::filesystem::path> output);
    void beginJob(Kind kind, const std::filesystem::path& source);
    using Finish = void (MediaProtectionController::*)(std::exception_ptr);
    // The job's reports, for the job just begun.
    EncryptedMediaJobEvents jobEvents(const char* verifyingKey, const char* verifyingEnglish,
                                      Finish finish);
    void progressed(double fraction);
    void finishMediaProtection(std::exception_ptr error);
    void finishMediaRestoration(std::exception_ptr error);
    // The common end of both; false when the end is to be silent.
    bool finishJob();
    void resetMediaProtectionControls();
    void showMessage(const char* key, const char* english);
    void showProtectionError(const std::exception& error);
    void showRestorationError(const std::exception& error);
    std::shared_ptr<EncryptedMediaReader> currentReader(const std::filesystem::path& source) const;

    PlayerCore& player_;
    std::shared_ptr<MediaProtectionPanels> panels_;
    std::function<QWidget*()> window_;
    std::function<void()> refresh_;
    std::shared_ptr<EncryptedMediaProtectionJob> protection_;
    std::shared_ptr<EncryptedMediaRestorationJob> restoration_;
    std::shared_ptr<ProtectionPlayer> protectionPlayer_;
    std::shared_ptr<RestorationPlayer> restorationPlayer_;
    std::optional<std::filesystem::path> sourceURL_;
    std::optional<Kind> kind_;
    double progress_ = 0;
    std::uint64_t generation_ = 0;
    bool panelPresented_ = false;
    bool suppressCompletionFeedback_ = false;
    // Callbacks of panels and jobs find the controller gone and stop.
    std::shared_ptr<MediaProtectionController*> self_;
};

}  // namespace mirl
