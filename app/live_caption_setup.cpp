#include "app/live_caption_setup.h"

#include "foundation/logger.h"
#include "live-captions/live_caption_handoff.h"
#include "live-captions/live_caption_temporary_files.h"
#include "live-captions/service_live_caption_engine.h"
#include "network-media/handoff_loopback_server.h"

namespace mirl {

namespace {

// The hand-off as live captions see it: the original URL behind a proxy
// URL (the page's headers come with the asset the player hands over).
class NetworkMediaCaptionHandoff final : public LiveCaptionHandoff {
  public:
    std::optional<std::string> originalURL(const std::string& loopbackURL) override {
        const auto server = HandoffLoopbackServer::shared();
        return server ? server->originalURL(loopbackURL) : std::nullopt;
    }
};

}  // namespace

void installLiveCaptions() {
    const int removed =
        LiveCaptionTemporaryFiles::removeOwnedFiles(LiveCaptionTemporaryFiles::location());
    if (removed >= 1) {
        Logger::log("Removed " + std::to_string(removed) + " stale live-caption temporary file(s)",
                    Logger::Level::debug);
    }
    LiveCaptionHandoff::install(std::make_shared<NetworkMediaCaptionHandoff>());
    LiveCaptionEngine::setFactory([] { return ServiceLiveCaptionEngine::makeDefault(); });
}

void uninstallLiveCaptions() {
    LiveCaptionEngine::setFactory(nullptr);
    LiveCaptionHandoff::install(nullptr);
}

}  // namespace mirl
