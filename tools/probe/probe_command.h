#pragma once
// A probe command registers itself at static-initialisation time:
//   static const mirl::probe::Registration reg{"info", "info SRC", runInfo};
#include <functional>
#include <string>
#include <vector>

namespace mirl::probe {

using Handler = std::function<int(const std::vector<std::string>& args)>;

struct Command {
    std::string name;
    std::string usage;
    Handler run;
};

std::vector<Command>& commands();

struct Registration {
    Registration(std::string name, std::string usage, Handler run);
};

}  // namespace mirl::probe
