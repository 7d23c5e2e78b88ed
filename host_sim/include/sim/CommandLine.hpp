#pragma once
// The vexac-sim command (host_sim/main.cpp runs it; tests run it in-process).
//   vexac-sim --scene FILE [--script FILE|-] [--addon PATH] [--renderer-config FILE] [--save-file PATH]
//             [--folder PATH] [--no-open] [--transcript FILE] [--empty-slot NAME]... [--no-strict]
//             [--preview] [--snapshot FILE] [--quiet]
// Exit status: 0 when every step passed, 1 when a step failed, 2 when the host could not start (usage,
// scene, script or module).

#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

// `args` without the program name. `outIsTerminal`: `out` is a terminal (the progress bar is drawn).
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool outIsTerminal = false);

} // namespace sim
