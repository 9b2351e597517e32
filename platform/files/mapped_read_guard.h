#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirl::platform::files {

// Reading a file through a mapping while another program may shorten it:
// touching a page the file no longer has raises SIGBUS, which would end the
// process. A guarded read turns that fault into a false result instead.
//
// A process-wide SIGBUS handler is installed on first use and takes only
// faults that the faulting thread's own guard covers; every other SIGBUS
// (another thread, another address, or none guarded) goes to the handler
// that was there before, or ends the process as it would have.
//
// When a read is cut short, whatever it had under way (a cipher in the
// middle of a message, a half-filled buffer) is left as it was at the
// fault: callers abandon that state and never use it again. So a guarded
// step must hold no lock, allocate nothing and own nothing that needs
// destroying, and it must not start another guarded read.

// Runs step(context) on this thread; false when it touched a page of
// `range` that the mapped file no longer holds, in which case it stopped
// there. An exception from `step` passes through.
bool readMappedGuarded(std::span<const std::uint8_t> range, void (*step)(void*), void* context);

template <typename Step>
bool readMappedGuarded(std::span<const std::uint8_t> range, Step& step) {
    return readMappedGuarded(
        range, [](void* context) { (*static_cast<Step*>(context))(); }, &step);
}

}  // namespace mirl::platform::files
