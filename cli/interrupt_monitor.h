#pragma once

#include <optional>
#include <thread>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "foundation/lock.h"

namespace mirl::cli {

// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a cancellation of the
// running container operation. From creation on, these signals are blocked in
// every thread (so none can end the process any more) and read by a watcher
// thread; the
// first one received is recorded and cancels. Create it on the main thread
// before any other thread starts, so every later thread inherits the mask.
// The signals stay blocked after release: the process ends right after.
class InterruptMonitor {
  public:
    InterruptMonitor();
    ~InterruptMonitor();
    InterruptMonitor(const InterruptMonitor&) = delete;
    InterruptMonitor& operator=(const InterruptMonitor&) = delete;

    EncryptedMediaCancellation& cancellation() { return cancellation_; }
    std::optional<int> observedSignal() const;

  private:
    void watch();

    EncryptedMediaCancellation cancellation_;
    mutable Lock lock_;
    std::optional<int> observedSignal_;
    int signalDescriptor_ = -1;
    int stopDescriptor_ = -1;
    std::thread watcher_;
};

}  // namespace mirl::cli
