// Saving the playing stream from the control bar: the window picks the save
// engine (segment by segment for an HLS playlist, progressive otherwise),
// asks where to save, runs the save beside playback and reports its
// progress in the bar and its outcome on screen.
#include "controls/player_controls_model.h"
#include "engine/av_player_engine.h"
#include "foundation/localization.h"
#include "foundation/ui/utility_alerts.h"
#include "foundation/url.h"
#include "network-media/hls_download.h"
#include "network-media/stream_download.h"
#include "network-media/stream_save_policy.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/http/http_client.h"
#include "platform/media/asset_options.h"
#include "player/player_core.h"
#include "window/main_window_controller.h"

namespace mirl {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::CancelToken;
using platform::dispatch::Outcome;

void MainWindowController::toggleStreamSave() {
    if (streamDownload_ && streamDownload_->isRunning()) {
        // The save then finishes with its cancellation, reported below.
        streamDownload_->cancel();
        return;
    }
    beginStreamSave();
}

std::map<std::string, std::string> MainWindowController::playbackRequestHeaders() const {
    auto headers = engine_->httpHeaders();
    if (const auto referrer = engine_->referrer()) headers["Referer"] = *referrer;
    if (const auto userAgent = engine_->userAgent()) {
        headers["User-Agent"] = *userAgent;
    } else if (!engine_->needsHandoffResourceLoader()) {
        // Playback that goes straight to the server sends the media layer's.
        headers["User-Agent"] = platform::media::defaultUserAgent();
    }
    return headers;
}

void MainWindowController::showSaveMessage(const std::string& text) {
    displayOSD(OSDMessage::custom(text), true, std::nullopt, {}, {});
}

// A save runs while the user may be away: why it failed stays on the
// window until it is answered, where an on-screen message would fade.
void MainWindowController::showSaveFailure(const std::string& reason) {
    Utility::showAlert("save_failed", std::string("The video could not be saved."), std::nullopt,
                       Utility::AlertStyle::critical, window_, std::nullopt, false, reason);
}

void MainWindowController::beginStreamSave() {
    // A press while an earlier one still asks is ignored, so no two saves
    // are ever prepared at once.
    if (!controlBar_ || preparingStreamSave_) return;
    if (controlBar_->model().saveState().kind() != StreamSaveState::Kind::ready) return;
    const auto current = player_.info().currentURL();
    if (!current) return;
    const std::string source = current->absoluteString();
    const auto headers = playbackRequestHeaders();
    preparingStreamSave_ = true;
    streamSavePreparation_ = CancelToken();
    const auto cancel = streamSavePreparation_;
    std::weak_ptr<char> alive = lifetime_;

    if (StreamSavePolicy::isHLSManifest(source)) {
        showSaveMessage(Localization::string("osd.save_preparing", "Preparing save…"));
        BackgroundTasks::run(
            [source, headers, cancel] { return HLSDownload::resolvePlan(source, headers, cancel); },
            [this, alive, source, headers](Outcome<HLSPlan> plan) {
                if (alive.expired()) return;
                if (streamSavePreparation_.isCancelled()) {
                    // The window closed meanwhile.
                    preparingStreamSave_ = false;
                    return;
                }
                if (!plan.succeeded()) {
                    preparingStreamSave_ = false;
                    showSaveFailure(MediaSaveTask::describe(plan.error()));
                    return;
                }
                askWhereToSave(source, headers, std::move(plan.value()), true);
            });
        return;
    }
    reportsContentLength(source, headers, [this, alive, source, headers](bool knowsLength) {
        if (alive.expired()) return;
        askWhereToSave(source, headers, std::nullopt, knowsLength);
    });
}

void MainWindowController::askWhereToSave(const std::string& source,
                                          const std::map<std::string, std::string>& headers,
                                          std::optional<HLSPlan> plan, bool allowEncryption) {
    if (streamSavePreparation_.isCancelled()) {
        preparingStreamSave_ = false;
        return;
    }
    std::optional<std::string> title;
    if (const auto current = player_.info().currentURL()) {
        if (const auto& url = current->url()) {
            if (auto name = url->lastPathComponent(); !name.empty() && name != "/") title = name;
        }
    }
    const auto sourceURL = URL::parse(source);
    const auto extension = plan ? std::optional(plan->containerExtension) : std::nullopt;
    const auto name = sourceURL ? StreamSavePolicy::suggestedFilename(*sourceURL, title, extension)
                                : std::string("video.") + StreamSavePolicy::defaultExtension;
    std::weak_ptr<char> alive = lifetime_;
    saveStreamPanel(name, allowEncryption, window_,
                    [this, alive, source, headers, plan = std::move(plan)](
                        std::optional<SaveStreamDestination> destination) mutable {
                        if (alive.expired()) return;
                        preparingStreamSave_ = false;
                        if (!destination || streamSavePreparation_.isCancelled()) return;
                        startStreamSave(source, headers, std::move(plan), std::move(*destination));
                    });
}

void MainWindowController::startStreamSave(const std::string& source,
                                           const std::map<std::string, std::string>& headers,
                                           std::optional<HLSPlan> plan,
                                           SaveStreamDestination destination) {
    // Replacing an earlier task cancels it and waits for it first.
    if (plan) {
        streamDownload_ = std::make_unique<HLSDownload>(std::move(*plan));
    } else {
        streamDownload_ = std::make_unique<StreamDownload>();
    }
    if (controlBar_) controlBar_->model().setSaveState(StreamSaveState::saving(0));
    std::weak_ptr<char> alive = lifetime_;
    streamDownload_->onProgress = [this, alive](std::optional<double> fraction) {
        if (alive.expired() || !controlBar_) return;
        controlBar_->model().setSaveState(StreamSaveState::saving(fraction.value_or(0)));
    };
    streamDownload_->onFinished = [this, alive](MediaSaveTask::Result result) {
        if (!alive.expired()) streamSaveFinished(std::move(result));
    };
    streamDownload_->start(source, destination.url, headers, destination.password);
}

void MainWindowController::streamSaveFinished(MediaSaveTask::Result result) {
    streamDownload_.reset();
    if (controlBar_) {
        const auto current = player_.info().currentURL();
        controlBar_->model().setSaveState(StreamSavePolicy::state(
            current ? std::optional(current->absoluteString()) : std::nullopt,
            player_.info().isNetworkResource));
    }
    if (const auto* saved = std::get_if<std::filesystem::path>(&result)) {
        showSaveMessage(Localization::format(Localization::string("osd.save_done", "Saved to %@"),
                                             {saved->filename().string()}));
        return;
    }
    const auto error = std::get<std::exception_ptr>(result);
    if (MediaSaveTask::isCancellation(error)) {
        showSaveMessage(Localization::string("osd.save_cancelled", "Save cancelled"));
        return;
    }
    showSaveFailure(MediaSaveTask::describe(error));
}

void MainWindowController::cancelStreamSave() {
    streamSavePreparation_.cancel();
    if (streamDownload_ && streamDownload_->isRunning()) streamDownload_->cancel();
}

void MainWindowController::reportsContentLength(const std::string& source,
                                                const std::map<std::string, std::string>& headers,
                                                std::function<void(bool)> done) {
    platform::http::HttpRequest request;
    request.url = source;
    request.method = platform::http::HttpMethod::head;
    request.headers.assign(headers.begin(), headers.end());
    request.timeout = std::chrono::seconds(60);
    // The client keeps no cookies and no cache, so the probe leaves nothing
    // behind.
    platform::http::HttpClient::shared().fetch(
        std::move(request),
        [done = std::move(done)](Outcome<platform::http::HttpResponse> response) {
            if (!response.succeeded()) return done(false);
            const auto length = response.value().header("Content-Length");
            done(response.value().status < 400 && length && !length->empty() &&
                 length->find_first_not_of("0123456789") == std::string::npos &&
                 length->find_first_not_of('0') != std::string::npos);
        });
}

}  // namespace mirl
