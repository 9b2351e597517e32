// The main of every test program. As the application's own main does, it
// stops the background workers before the statics go: a player's
// background file task still running after the last test would otherwise
// read the settings store while it is being destroyed, and build a new one.
#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/dispatch/background_tasks.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A task that never returned may still use the statics: leave without
    // destroying them.
    if (mirl::platform::dispatch::BackgroundTasks::shutdown() != 0) std::_Exit(result);
    return result;
}
