#pragma once
// A password step that records each request and waits until the test
// answers it with a reader (the right password) or none (cancelled or
// given up after wrong passwords).

#include <memory>
#include <string>
#include <vector>

#include "player/encrypted_media_playback_coordinator.h"
#include "player/testing/recording_player_shell.h"

namespace mirl::testing {

// A reader for a player to hand on; it is never read through.
inline std::shared_ptr<EncryptedMediaReader> opaqueReader() {
    static int token;
    return std::shared_ptr<EncryptedMediaReader>(std::shared_ptr<void>(),
                                                 reinterpret_cast<EncryptedMediaReader*>(&token));
}

class RecordingEncryptedMediaCoordinator : public EncryptedMediaPlaybackCoordinator {
  public:
    struct Request {
        MediaURL url;
        PlayerWindow* sheetWindow;
        Completion completion;
    };

    explicit RecordingEncryptedMediaCoordinator(Transcript& transcript) : transcript_(transcript) {}

    std::vector<Request> requests;

    void prepareForPlayback(const MediaURL& url, PlayerWindow* sheetWindow,
                            Completion completion) override {
        transcript_.push_back("coordinator: prepare " + url.absoluteString() +
                              (sheetWindow ? " as sheet" : " modal"));
        requests.push_back({url, sheetWindow, std::move(completion)});
    }

  private:
    Transcript& transcript_;
};

}  // namespace mirl::testing
