// vexac-sim: the simulated host application (see sim/CommandLine.hpp and docs/simulated-host.md).

#include "sim/CommandLine.hpp"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sim::runCommandLine(args, std::cout, std::cerr, ::isatty(STDOUT_FILENO) != 0);
}
