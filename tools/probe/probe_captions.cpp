// mirl-probe captions --media FILE --service URL [--seconds N] [--model M]
// [--language L]: runs the caption engine over FILE as if it played from 0
// in real time, against the caption service at URL, for N seconds
// (default 12). Status texts go to standard error as they come; at the end
// every cue is printed as one JSON line {"start":…,"end":…,"text":…,
// "language":…}, the language the recogniser finds in it or null.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "live-captions/live_caption_language_detector.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/service_live_caption_engine.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "preferences/preference.h"
#include "tools/probe/probe_command.h"
#include "tools/probe/probe_json.h"

namespace {

using mirl::platform::dispatch::RunLoop;

int usage() {
    std::fprintf(stderr,
                 "usage: mirl-probe captions --media FILE --service URL [--seconds N] "
                 "[--model M] [--language L]\n");
    return 2;
}

class PrintingDelegate final : public mirl::LiveCaptionEngineDelegate {
  public:
    void liveCaptionEngine(mirl::LiveCaptionEngine&,
                           const std::vector<mirl::SubtitleSupport::Cue>& cues) override {
        std::fprintf(stderr, "cues %zu\n", cues.size());
    }
    void liveCaptionEngine(mirl::LiveCaptionEngine&,
                           const std::optional<std::string>& status) override {
        if (status) std::fprintf(stderr, "status %s\n", status->c_str());
    }
};

int runCaptions(const std::vector<std::string>& args) {
    std::string media, service, model = "whisper-1", language;
    double seconds = 12;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--media") {
            media = args[i + 1];
        } else if (args[i] == "--service") {
            service = args[i + 1];
        } else if (args[i] == "--seconds") {
            seconds = std::atof(args[i + 1].c_str());
        } else if (args[i] == "--model") {
            model = args[i + 1];
        } else if (args[i] == "--language") {
            language = args[i + 1];
        } else {
            return usage();
        }
    }
    if (media.empty() || service.empty() || args.size() % 2 != 0 || seconds <= 0) return usage();

    // The settings live only in this process: the user's own stay untouched.
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(
        std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt));
    mirl::Preference::registerDefaults();
    mirl::LiveCaptionPreferences::setTranscriptionServiceBaseURLString(service);
    mirl::LiveCaptionPreferences::setTranscriptionModel(model);
    mirl::LiveCaptionPreferences::setSourceLanguageCode(language.empty() ? std::nullopt
                                                                         : std::optional(language));

    auto engine = mirl::ServiceLiveCaptionEngine::makeDefault();
    auto* captions = static_cast<mirl::ServiceLiveCaptionEngine*>(engine.get());
    const auto delegate = std::make_shared<PrintingDelegate>();
    engine->delegate = delegate;
    const auto began = std::chrono::steady_clock::now();
    engine->start(mirl::platform::media::Asset::make(media), nullptr, [began] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    });
    RunLoop::runFor(
        std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(seconds)));
    const auto cues = captions->cues();
    for (const auto& cue : cues) {
        // The language the recogniser finds in the cue, as the engine judges
        // whether it needs translating.
        const auto language = mirl::LiveCaptionLanguageDetector::dominantLanguage(cue.text);
        std::printf("{\"start\":%.3f,\"end\":%.3f,\"text\":%s,\"language\":%s}\n", cue.start,
                    cue.end, mirl::probe::jsonString(cue.text).c_str(),
                    language ? mirl::probe::jsonString(*language).c_str() : "null");
    }
    engine.reset();
    RunLoop::runUntilIdle();
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    return cues.empty() ? 1 : 0;
}

const mirl::probe::Registration registration{
    "captions", "captions --media FILE --service URL [--seconds N] [--model M] [--language L]",
    runCaptions};

}  // namespace
