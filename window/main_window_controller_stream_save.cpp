// Saving the playing stream from the control bar: the window hands the
// stream and the player's headers to its save session, answers where to
// save with the save panel, and shows the save's progress in the bar and
// its outcome on screen.
#include "controls/player_controls_model.h"
#include "engine/playback_engine.h"
#include "foundation/localization.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/url.h"
#include "network-media/stream_save_policy.h"
#include "player/player_core.h"
#include "window/main_window_controller.h"

namespace mirl {

void MainWindowController::toggleStreamSave() {
    if (streamSave_->isSaving()) {
        // The save then finishes with its cancellation, reported below.
        streamSave_->cancel();
        return;
    }
    beginStreamSave();
}

std::map<std::string, std::string> MainWindowController::playbackRequestHeaders() const {
    return StreamSaveSession::requestHeaders(engine_->httpHeaders(), engine_->referrer(),
                                             engine_->userAgent(),
                                             !engine_->needsHandoffResourceLoader());
}

void MainWindowController::showSaveMessage(const std::string& text) {
    displayOSD(OSDMessage::custom(text), true, std::nullopt, {}, {});
}

void MainWindowController::beginStreamSave() {
    // A press while an earlier one still asks is ignored by the session, so
    // no two saves are ever prepared at once.
    if (!controlBar_) return;
    if (controlBar_->model().saveState().kind() != StreamSaveState::Kind::ready) return;
    const auto current = player_.info().currentURL();
    if (!current) return;
    streamSave_->begin(current->absoluteString(), playbackRequestHeaders());
}

void MainWindowController::cancelStreamSave() { streamSave_->cancel(); }

void MainWindowController::streamSavePreparing() {
    showSaveMessage(Localization::string("osd.save_preparing", "Preparing save…"));
}

std::optional<std::string> MainWindowController::streamSaveTitle() {
    const auto current = player_.info().currentURL();
    if (!current) return std::nullopt;
    const auto& url = current->url();
    if (!url) return std::nullopt;
    auto name = url->lastPathComponent();
    if (name.empty() || name == "/") return std::nullopt;
    return name;
}

void MainWindowController::chooseStreamSaveDestination(const std::string& suggestedName,
                                                       bool allowEncryption,
                                                       DestinationChosen done) {
    saveStreamPanel(suggestedName, allowEncryption, window_, std::move(done));
}

void MainWindowController::streamSaveProgressed(std::optional<double> fraction) {
    if (controlBar_)
        controlBar_->model().setSaveState(StreamSaveState::saving(fraction.value_or(0)));
}

void MainWindowController::streamSaveEnded() {
    if (!controlBar_) return;
    const auto current = player_.info().currentURL();
    controlBar_->model().setSaveState(
        StreamSavePolicy::state(current ? std::optional(current->absoluteString()) : std::nullopt,
                                player_.info().isNetworkResource));
}

void MainWindowController::streamSaved(const std::filesystem::path& file) {
    streamSaveEnded();
    showSaveMessage(Localization::format(Localization::string("osd.save_done", "Saved to %@"),
                                         {file.filename().string()}));
}

void MainWindowController::streamSaveCancelled() {
    streamSaveEnded();
    showSaveMessage(Localization::string("osd.save_cancelled", "Save cancelled"));
}

// A save runs while the user may be away: why it failed stays on the
// window until it is answered, where an on-screen message would fade.
void MainWindowController::streamSaveFailed(const std::string& description) {
    streamSaveEnded();
    Utility::showAlert("save_failed", std::string("The video could not be saved."), std::nullopt,
                       Utility::AlertStyle::critical, window_, std::nullopt, false, description);
}

}  // namespace mirl
