// Child programs on POSIX systems: posix_spawn into a process group of the child's own, which is ended
// with SIGKILL.

#include "sim/os/ChildProcess.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sim::os {

namespace {

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    bool reaped = false;

    void endGroup() {
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output)
    : state_(std::make_unique<State>()) {
    if (argv.empty()) {
        throw std::invalid_argument("no program to start");
    }
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    // A group of its own (its id is the child's pid): the helper processes it starts end with it.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int error = posix_spawn(&state_->pid, argv.front().c_str(), &setup.actions, &setup.attributes,
                                  args.data(), environ);
    if (error != 0) {
        state_->pid = -1;
        throw std::system_error(error, std::generic_category(), "cannot start " + argv.front());
    }
}

ChildProcess::~ChildProcess() {
    if (state_->pid > 0 && !state_->reaped) {
        state_->endGroup();
    }
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
    if (state_->reaped) {
        return std::nullopt;
    }
    const pid_t pid = state_->pid;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Looked at without reaping: while the child is a zombie its id (and its group's) cannot be
        // taken by another process, so ending the group below only reaches what it started.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
            errno != EINTR) {
            state_->reaped = true;
            return std::nullopt;
        }
        if (info.si_pid == pid) {
            const bool exited = info.si_code == CLD_EXITED;
            const int code = info.si_status;
            state_->endGroup(); // helpers the child left behind; then the child is reaped
            return exited ? std::optional<int>(code) : std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            state_->endGroup();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace sim::os
