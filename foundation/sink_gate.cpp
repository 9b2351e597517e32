/*
 * Serializes lines and changes with one mutex, a busy flag and a count of queued changes. A line
 * sets the flag and then runs unlocked, while a change runs with the mutex held. Both signal the
 * shared condition when they end, even by an exception.
 */
#include "foundation/sink_gate.h"

namespace mirl {

void SinkGate::passLine(const std::function<void()>& line) {
    {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [this] { return !lineInProgress_ && changesWaiting_ == 0; });
        lineInProgress_ = true;
    }
    struct EndOfLine {
        SinkGate& gate;
        ~EndOfLine() {
            std::lock_guard guard(gate.mutex_);
            gate.lineInProgress_ = false;
            gate.changed_.notify_all();
        }
    } endOfLine{*this};
    line();
}

void SinkGate::change(const std::function<void()>& change) {
    std::unique_lock guard(mutex_);
    ++changesWaiting_;
    changed_.wait(guard, [this] { return !lineInProgress_; });
    // Declared after guard, so it is destroyed first and lowers the count while the mutex is still
    // held.
    struct EndOfChange {
        SinkGate& gate;
        ~EndOfChange() {
            --gate.changesWaiting_;
            gate.changed_.notify_all();
        }
    } endOfChange{*this};
    // The mutex is held here and is not recursive, so the change must not call back into this
    // gate.
    change();
}

int SinkGate::changesWaiting() {
    std::lock_guard guard(mutex_);
    return changesWaiting_;
}

}  // namespace mirl
