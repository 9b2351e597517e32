/*
 * Chooses a probe command by the first argument and returns that command's status as the process's
 * own. The command list is filled by static Registration objects before main starts, so main only
 * has to search it. Built with MIRL_PROBE_FRONT, the program runs the commands linked into it and
 * replaces itself with a fuller program for anything else, a missing command included. Built
 * without it, the program answers help itself and treats a missing or unknown name as a usage
 * error.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/probe/probe_command.h"

#ifdef MIRL_PROBE_FRONT
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#else
#include "foundation/media_log_route.h"
#endif

namespace {

#ifndef MIRL_PROBE_FRONT
int printUsage(FILE* out) {
    std::fprintf(out, "usage: mirl-probe COMMAND [ARGS…]\n");
    // A copy, so sorting for display leaves the shared list in its registration order.
    auto all = mirl::probe::commands();
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& command : all) std::fprintf(out, "  mirl-probe %s\n", command.usage.c_str());
    // Standard output means the user asked for help, which succeeds; standard error means a
    // mistake, which ends with status 2.
    return out == stdout ? 0 : 2;
}
#else
// Every command this program does not hold is run by the full probe beside
// it, in this process, with the same arguments: its output, status and
// signals are the command's own.
int runInFullProbe(char* argv[]) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the folder comes from argv[0] instead.
    const auto full =
        (error ? std::filesystem::path(argv[0]) : self).parent_path() / MIRL_PROBE_FRONT;
    // execv returns only when it fails, so the lines after it are the error path; 127 is the
    // status a shell gives for a command it cannot find.
    execv(full.c_str(), argv);
    std::fprintf(stderr, "mirl-probe: cannot run %s: %s\n", full.c_str(), std::strerror(errno));
    return 127;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef MIRL_PROBE_FRONT
    if (argc >= 2) {
        for (const auto& command : mirl::probe::commands()) {
            if (command.name == argv[1])
                return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    return runInFullProbe(argv);
#else
    mirl::routeMediaLogIntoLogger();
    if (argc < 2) return printUsage(stderr);
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") return printUsage(stdout);
    for (const auto& command : mirl::probe::commands()) {
        if (command.name == name)
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "mirl-probe: unknown command '%s'\n", name.c_str());
    return printUsage(stderr);
#endif
}
