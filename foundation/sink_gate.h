#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace mirl {

// Lets lines through to a sink one at a time, from any thread, and lets a
// change of the sink in between them. A change waits only for the line in
// progress: lines that arrive while it waits queue behind it, so a stream of
// lines from busy threads can never hold a change off.
class SinkGate {
  public:
    // Runs the line alone: after every change that was waiting when it came
    // in, and never beside another line or a change.
    void passLine(const std::function<void()>& line);
    // Runs the change once the line in progress, if any, has ended.
    void change(const std::function<void()>& change);

    // How many changes wait for a line to end; tests use it to know a change
    // has queued.
    int changesWaiting();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool lineInProgress_ = false;
    int changesWaiting_ = 0;
};

}  // namespace mirl
