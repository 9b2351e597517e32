// The main of every test program. As the application's own main does, it
// stops the background workers and joins the reaped ones before the
// statics go: a player's background file task still running after the
// last test would otherwise read the settings store while it is being
// destroyed, and build a new one.
#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/thread_reaper.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A task that never returned may still use the statics: leave without
    // destroying them.
    const std::size_t running = mirl::platform::dispatch::BackgroundTasks::shutdown() +
                                mirl::platform::dispatch::ThreadReaper::joinAll();
    if (running != 0) std::_Exit(result);
    return result;
}
