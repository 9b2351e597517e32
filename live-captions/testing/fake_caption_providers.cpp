#include "live-captions/testing/fake_caption_providers.h"

#include <fstream>

#include "live-captions/live_caption_async.h"

namespace mirl::testing {

using platform::dispatch::Outcome;

void FakeTranscriber::capabilities(LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) {
    calls.push_back("capabilities");
    // Read at the time of the call, so a test can change the value between two starts.
    live_caption_async::succeed(std::move(done), capabilitiesValue);
}

void FakeTranscriber::prepare(const LiveCaptionProviderSession& session,
                              LiveCaptionCompletion<std::monostate> done) {
    calls.push_back("prepare");
    // Recorded before the error check, so a prepare that fails still leaves its session here.
    preparedSessions.push_back(session);
    if (prepareError)
        return live_caption_async::fail<std::monostate>(std::move(done), prepareError);
    live_caption_async::succeed(std::move(done), std::monostate{});
}

// Works in two ways: with an answer function the outcome is posted at once, without one the
// request waits in pending until reply is called.
void FakeTranscriber::transcribe(const LiveCaptionAudioRequest& request,
                                 LiveCaptionCompletion<LiveCaptionTranscription> done) {
    calls.push_back("transcribe " + std::to_string(request.sequence));
    requests.push_back(request);
    if (answer) {
        platform::dispatch::MainQueue::post(
            [done = std::move(done), outcome = answer(request)]() mutable {
                done(std::move(outcome));
            });
        return;
    }
    pending.push_back({request, std::move(done)});
}

// Leaves pending alone, as finish does, so a test can still answer a cancelled request and check
// that the engine ignores it.
void FakeTranscriber::cancel(const std::string&, LiveCaptionDone done) {
    calls.push_back("cancel");
    live_caption_async::finished(std::move(done));
}

void FakeTranscriber::finish(const std::string&, LiveCaptionDone done) {
    calls.push_back("finish");
    live_caption_async::finished(std::move(done));
}

void FakeTranscriber::reply(Outcome<LiveCaptionTranscription> outcome) {
    // Takes the oldest request and needs pending not to be empty. The entry is moved out first
    // because pop_front destroys it.
    auto next = std::move(pending.front());
    pending.pop_front();
    platform::dispatch::MainQueue::post(
        [done = std::move(next.done), outcome = std::move(outcome)]() mutable {
            done(std::move(outcome));
        });
}

Outcome<LiveCaptionTranscription> FakeTranscriber::text(const std::string& text, bool isFinal) {
    return Outcome<LiveCaptionTranscription>::success({text, std::nullopt, {}, isFinal});
}

Outcome<LiveCaptionTranscription> FakeTranscriber::failure(std::exception_ptr error) {
    return Outcome<LiveCaptionTranscription>::failure(std::move(error));
}

void FakeTranslator::capabilities(LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) {
    calls.push_back("capabilities");
    live_caption_async::succeed(std::move(done), capabilitiesValue);
}

void FakeTranslator::prepare(const LiveCaptionProviderSession&,
                             LiveCaptionCompletion<std::monostate> done) {
    calls.push_back("prepare");
    if (prepareError)
        return live_caption_async::fail<std::monostate>(std::move(done), prepareError);
    live_caption_async::succeed(std::move(done), std::monostate{});
}

void FakeTranslator::translate(const LiveCaptionTranslationRequest& request,
                               LiveCaptionCompletion<std::string> done) {
    calls.push_back("translate " + request.text);
    auto outcome =
        answer ? answer(request) : Outcome<std::string>::success("[" + request.text + "]");
    platform::dispatch::MainQueue::post(
        [done = std::move(done), outcome = std::move(outcome)]() mutable {
            done(std::move(outcome));
        });
}

void FakeTranslator::cancel(const std::string&, LiveCaptionDone done) {
    calls.push_back("cancel");
    live_caption_async::finished(std::move(done));
}

void FakeTranslator::finish(const std::string&, LiveCaptionDone done) {
    calls.push_back("finish");
    live_caption_async::finished(std::move(done));
}

FakeAudioCapture::FakeAudioCapture(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

void FakeAudioCapture::install(const std::shared_ptr<platform::media::PlayerItem>&,
                               const std::shared_ptr<platform::media::Asset>&,
                               std::function<void(bool)> done) {
    ++installs;
    // The state changes at once but the callback comes later. The result is copied into the
    // lambda, so changing installResult in between does not alter this answer.
    installed = installResult;
    platform::dispatch::MainQueue::post([done, result = installResult] { done(result); });
}

void FakeAudioCapture::uninstall() {
    ++uninstalls;
    installed = false;
}

void FakeAudioCapture::extractAudioClip(const std::shared_ptr<platform::media::PlayerItem>&,
                                        const std::shared_ptr<platform::media::Asset>&,
                                        double start, double, std::function<void(File)> done) {
    // The start is recorded even when no file follows. The length is ignored: windowBytes alone
    // sets the size.
    extractedStarts.push_back(start);
    File file;
    if (windowBytes) {
        // files only grows here, so the numbers do not repeat even after the engine has deleted
        // earlier clips.
        file = folder_ / ("mirl-live-caption-fake-" + std::to_string(files.size()) + ".wav");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is posted.
        std::ofstream(*file, std::ios::binary) << std::string(*windowBytes, '\0');
        files.push_back(*file);
    }
    platform::dispatch::MainQueue::post([done, file] { done(file); });
}

// Checks the disk for each path handed out. This class deletes none of them, so a count of 0 after
// a window means the clip was removed by its receiver.
std::size_t FakeAudioCapture::leftoverFiles() const {
    std::size_t count = 0;
    for (const auto& file : files) count += std::filesystem::exists(file) ? 1 : 0;
    return count;
}

}  // namespace mirl::testing
