/*
 * Keeps the command list inside a function, so it exists before the first static Registration in
 * whichever source file adds to it.
 */
#include "tools/probe/probe_command.h"

namespace mirl::probe {

std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

Registration::Registration(std::string name, std::string usage, Handler run) {
    commands().push_back({std::move(name), std::move(usage), std::move(run)});
}

}  // namespace mirl::probe
