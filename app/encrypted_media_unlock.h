#pragma once
// Unlocks an encrypted file for playback: reads its header, asks for its
// password, derives the key and checks the header on a worker thread
// (hundreds of thousands of rounds, far too long for the main thread), and
// after a failure explains it and offers another try, as often as the user
// wants. The password lives
// only as the prompt's answer and the reader's argument, and is wiped once
// the reader has it. Main thread only.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "player/encrypted_media_playback_coordinator.h"

namespace mirl {

class EncryptedMediaUnlockPrompts;

class EncryptedMediaUnlock final : public EncryptedMediaPlaybackCoordinator {
  public:
    explicit EncryptedMediaUnlock(EncryptedMediaUnlockPrompts& prompts);
    ~EncryptedMediaUnlock() override;

    // Files asked for together are unlocked one after another: the next
    // prompt comes up once the one before has been answered to the end.
    void prepareForPlayback(const MediaURL& url, PlayerWindow* sheetWindow,
                            Completion completion) override;

    // An unlock is under way: a prompt is up, or a key is being derived.
    bool isUnlocking() const { return pending_ > 0; }

    // The failure alert's text for an error that stopped the reader from
    // opening: its own description when it has one, else a fixed text.
    static std::string playbackErrorText(const std::exception_ptr& error);

  private:
    struct Attempt;

    // Checks the header, then asks for the password.
    void ask(std::shared_ptr<Attempt> attempt);
    void askForPassword(std::shared_ptr<Attempt> attempt);
    void open(std::shared_ptr<Attempt> attempt, std::string password);
    void failed(std::shared_ptr<Attempt> attempt, const std::exception_ptr& error);
    void finish(Attempt& attempt, std::shared_ptr<EncryptedMediaReader> reader);
    // Starts the first waiting attempt, on a later turn of the main queue.
    void startNext();

    EncryptedMediaUnlockPrompts& prompts_;
    int pending_ = 0;
    // Attempts not yet started, oldest first; one runs at a time.
    std::deque<std::shared_ptr<Attempt>> waiting_;
    bool running_ = false;
    // Work still running when the coordinator goes finds it gone and stops.
    std::shared_ptr<EncryptedMediaUnlock*> self_;
};

}  // namespace mirl
