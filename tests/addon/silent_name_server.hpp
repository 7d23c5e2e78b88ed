#pragma once
// A name server that never answers, for tests of what waits on name lookups: a child process with
// mount and network namespaces of its own (only loopback), a private /etc/resolv.conf and
// /etc/nsswitch.conf naming a UDP socket on 127.0.0.1 that reads every query and drops it. Making the
// namespaces needs root; where they cannot be made the child answers why, for the test to skip.

#include "support/files.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace silentdns {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The system's resolver waits this long for the name server, far beyond every bound of the add-on.
inline constexpr const char* kResolverOptions = "timeout:10 attempts:1";
// The longest a child may run before it is killed.
inline constexpr std::chrono::seconds kChildLimit{60};

inline std::string reason(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// The new network namespace's loopback starts down.
inline std::string bringLoopbackUp() {
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) {
        return reason("control socket");
    }
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    std::string failure;
    if (::ioctl(control, SIOCGIFFLAGS, &loopback) != 0) {
        failure = reason("loopback flags");
    } else {
        loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
        if (::ioctl(control, SIOCSIFFLAGS, &loopback) != 0) {
            failure = reason("loopback up");
        }
    }
    ::close(control);
    return failure;
}

// The namespaces' set-up; an empty answer when everything is in place, else why not.
inline std::string isolateNameResolution(const fs::path& folder) {
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return reason("unshare of the mount and network namespaces");
    }
    // The bind mounts below must stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return reason("private mount propagation");
    }
    if (std::string failure = bringLoopbackUp(); !failure.empty()) {
        return failure;
    }
    const fs::path resolvConf = folder / "resolv.conf";
    const fs::path nsswitch = folder / "nsswitch.conf";
    test_support::writeFile(resolvConf,
                            std::string("nameserver 127.0.0.1\noptions ") + kResolverOptions + "\n");
    test_support::writeFile(nsswitch, "hosts: files dns\n");
    if (::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return reason("bind mount over /etc/resolv.conf");
    }
    if (fs::exists("/etc/nsswitch.conf") &&
        ::mount(nsswitch.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0) {
        return reason("bind mount over /etc/nsswitch.conf");
    }
    ::setenv("RES_OPTIONS", kResolverOptions, 1);
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(proxy);
    }
    return {};
}

// A name server on 127.0.0.1:53 that reads every query and answers none.
class SilentNameServer {
public:
    SilentNameServer() {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval wake{0, 100'000};
        if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake) != 0 ||
            ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            failure_ = reason("name server socket on 127.0.0.1:53");
            return;
        }
        reader_ = std::thread([this] {
            char packet[1500];
            while (!stop_.load()) {
                if (::recv(socket_, packet, sizeof packet, 0) > 0) {
                    queries_.fetch_add(1);
                }
            }
        });
    }
    ~SilentNameServer() {
        stop_.store(true);
        if (reader_.joinable()) {
            reader_.join();
        }
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    const std::string& failure() const { return failure_; }
    int queries() const { return queries_.load(); }

private:
    int socket_ = -1;
    std::string failure_;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread reader_;
};

// Runs `child` in a forked process bounded by kChildLimit and returns its answer.
template <typename F> std::string inChildProcess(F&& child) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return reason("error pipe");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const std::string answer = child();
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(0); // the lookups the module left to libcurl end with the process
    }
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return reason("error fork");
    }
    const auto limit = Clock::now() + kChildLimit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(channel[0]);
            return "error the child did not end within its limit";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "error the child ended with status " + std::to_string(status) + ": " + answer;
    }
    return answer;
}

} // namespace silentdns
