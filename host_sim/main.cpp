// vexac-sim: the simulated host application (see sim/CommandLine.hpp and docs/simulated-host.md).

#include "sim/CommandLine.hpp"
#include "sim/os/Process.hpp"

#include <iostream>

int main(int argc, char** argv) {
    return sim::runCommandLine(sim::os::commandLineArguments(argc, argv), std::cout, std::cerr,
                               sim::os::standardOutputIsTerminal());
}
