#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/mirl_cli.h"
#include "platform/dispatch/thread_reaper.h"

int main(int argc, char* argv[]) {
    const int status = mirl::cli::runMirlCli(std::vector<std::string>(argv + 1, argv + argc));
    // No worker outlives main; one that never ended may still use the
    // statics, so the process leaves without destroying them.
    if (mirl::platform::dispatch::ThreadReaper::joinAll() != 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
