#pragma once
// A program started without a shell (argument vector, no interpretation of its words) so that it and every
// process it starts can be ended together (POSIX: a process group of its own; Windows: a job object that
// ends them all when it closes, also when the host itself dies). The destructor ends them if they still
// run and reaps the child.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim::os {

class ChildProcess {
public:
    // Starts `argv[0]` (a path; UTF-8) with `argv`; standard output and error go to `output` (created or
    // truncated), standard input reads nothing. Throws std::system_error ("cannot start PROGRAM: why")
    // when it cannot be started, std::invalid_argument for an empty `argv`.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits at most `limit` for the child to end: its exit status, or nothing when it was still running
    // (it and what it started are then ended and reaped) or was ended by a signal. What the child started
    // and left running is ended either way. Nothing once the child was reaped.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sim::os
