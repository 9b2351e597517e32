#pragma once

#include <chrono>
#include <cstddef>
#include <thread>

namespace mirl::platform::dispatch {

// The owner of workers whose first owner cannot wait for them: an object
// destroyed on its own worker (a handler dropped the last reference there),
// which cannot join itself, or a call that gave up waiting for a worker it
// has cancelled. The reaper joins each one from a thread of its own once it
// ends, so no worker is ever detached.
class ThreadReaper {
  public:
    // Takes the worker; any thread, also the worker itself.
    static void adopt(std::thread worker);

    // Workers adopted and not yet joined.
    static std::size_t pending();

    // For the end of main (and of a test): waits up to `limit` for every
    // adopted worker to end and joins them and the reaper's own thread.
    // Returns how many had not ended by then; those are left to end with
    // the process, so a caller that gets more than none must leave without
    // destroying statics (std::_Exit). Adopting again later starts anew.
    static std::size_t joinAll(std::chrono::milliseconds limit = std::chrono::seconds(10));
};

}  // namespace mirl::platform::dispatch
