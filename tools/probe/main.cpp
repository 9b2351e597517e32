#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/media_log_route.h"
#include "tools/probe/probe_command.h"

namespace {

int printUsage(FILE* out) {
    std::fprintf(out, "usage: mirl-probe COMMAND [ARGS…]\n");
    auto all = mirl::probe::commands();
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& command : all) std::fprintf(out, "  mirl-probe %s\n", command.usage.c_str());
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char* argv[]) {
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
}
