// Opening a web address on POSIX systems: xdg-open started directly with posix_spawnp (no shell, no
// fork of the host's threads, only standard input, output and error inherited), and reaped off the
// caller's thread.

#include "util/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Reaps the openers this module started, so none is left as a zombie, on one thread that runs only
// while an opener is unreaped. It looks for finished openers instead of waiting for one: xdg-open may
// keep running as long as the browser it started, and unloading the module must neither wait for the
// browser nor leave the thread behind. An opener still running at unload is left to the process.
class OpenerReaper {
public:
    OpenerReaper() = default;
    OpenerReaper(const OpenerReaper&) = delete;
    OpenerReaper& operator=(const OpenerReaper&) = delete;
    ~OpenerReaper() {
        {
            const std::lock_guard lock(openersMutex);
            stopping = true;
        }
        openersChanged.notify_all();
        if (reaper.joinable()) {
            reaper.join();
        }
    }

    void watch(pid_t opener) {
        const std::lock_guard lock(openersMutex);
        openers.push_back(opener);
        if (reaping) {
            openersChanged.notify_all();
            return;
        }
        // The previous reaper has left its loop (it clears `reaping` under the lock as its last step).
        if (reaper.joinable()) {
            reaper.join();
        }
        try {
            reaper = std::thread([this] { reap(); });
            reaping = true;
        } catch (const std::system_error&) {
            // No thread now: the opener is reaped when the next one starts the reaper.
        }
    }

private:
    static constexpr std::chrono::milliseconds lookAgainAfter{100};

    // True when the opener has finished and is reaped (or was reaped elsewhere: a host that ignores
    // SIGCHLD has the system do it).
    static bool reaped(pid_t opener) {
        int status = 0;
        const pid_t result = waitpid(opener, &status, WNOHANG);
        return result == opener || (result < 0 && errno == ECHILD);
    }

    void reap() {
        std::unique_lock lock(openersMutex);
        while (!stopping) {
            std::erase_if(openers, reaped);
            if (openers.empty()) {
                break;
            }
            openersChanged.wait_for(lock, lookAgainAfter);
        }
        reaping = false;
    }

    std::mutex openersMutex;
    std::condition_variable openersChanged;
    std::vector<pid_t> openers; // started, not yet reaped
    bool reaping = false;       // the reaper thread is in its loop
    bool stopping = false;
    std::thread reaper;
};

OpenerReaper& openerReaper() {
    static OpenerReaper reaper;
    return reaper;
}

// The spawn's file actions: every descriptor above standard error is closed in the child, so the
// opener (and the browser it may start) gets none of the host's files and sockets, the log included.
class CloseInheritedDescriptors {
public:
    CloseInheritedDescriptors() {
        ready = posix_spawn_file_actions_init(&actions) == 0 && closeAboveStandardError();
    }
    ~CloseInheritedDescriptors() { posix_spawn_file_actions_destroy(&actions); }
    CloseInheritedDescriptors(const CloseInheritedDescriptors&) = delete;
    CloseInheritedDescriptors& operator=(const CloseInheritedDescriptors&) = delete;

    // False when the actions could not be set up: then nothing is started.
    bool valid() const { return ready; }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    bool closeAboveStandardError() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
#else
        // Without closefrom: each descriptor open now, as the system lists them.
        std::vector<int> open;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/fd", error)) {
            const int fd = std::atoi(entry.path().filename().c_str());
            if (fd > STDERR_FILENO) {
                open.push_back(fd);
            }
        }
        if (error) {
            return false;
        }
        for (const int fd : open) {
            // The listing's own descriptor is gone by now: the child's close of it fails harmlessly.
            if (fcntl(fd, F_GETFD) != -1 && posix_spawn_file_actions_addclose(&actions, fd) != 0) {
                return false;
            }
        }
        return true;
#endif
    }

    posix_spawn_file_actions_t actions{};
    bool ready = false;
};

} // namespace

bool openWebAddress(std::string_view url) {
    if (!isWebAddress(url)) {
        return false;
    }
    std::string program = "xdg-open";
    std::string argument(url);
    char* const argv[] = {program.data(), argument.data(), nullptr};
    // posix_spawnp reports an opener that could not be started (and reaps that child itself).
    const CloseInheritedDescriptors fileActions;
    if (!fileActions.valid()) {
        return false;
    }
    pid_t opener = 0;
    if (posix_spawnp(&opener, argv[0], fileActions.get(), nullptr, argv, environ) != 0) {
        return false;
    }
    openerReaper().watch(opener);
    return true;
}

} // namespace platform
