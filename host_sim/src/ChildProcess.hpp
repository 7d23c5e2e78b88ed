#pragma once
// A program started without a shell (argument vector, no interpretation of its words), in a process
// group of its own, so that it and every process it starts can be ended together. The destructor ends
// the group if it still runs and reaps the child.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sim {

class ChildProcess {
public:
    // Starts `argv[0]` (a path) with `argv`; standard output and error go to `output` (created), standard
    // input reads nothing. Throws HostError when it cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits at most `limit` for the child to end: its exit status, or nothing when it was still running
    // (the group is then ended and reaped) or was ended by a signal.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    void endGroup();

    pid_t pid_ = -1;
    bool reaped_ = false;
};

} // namespace sim
