#include <string>
#include <vector>

#include "cli/mirl_cli.h"

int main(int argc, char* argv[]) {
    return mirl::cli::runMirlCli(std::vector<std::string>(argv + 1, argv + argc));
}
