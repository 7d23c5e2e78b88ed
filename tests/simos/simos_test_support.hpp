#pragma once
// What the operating-system tests share on POSIX and on Windows: the fixtures built beside the test
// program, files read whole, and processes looked at by their id.

#include "sim/os/Process.hpp"
#include "support/files.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace simos_test {

namespace fs = std::filesystem;

// Long enough for a loaded machine; only a fault lets a wait run into it.
inline constexpr std::chrono::seconds kPatience{60};

#ifdef _WIN32
inline constexpr const char* kLibrarySuffix = ".dll";
#else
inline constexpr const char* kLibrarySuffix = ".so";
#endif

inline fs::path testProgramFolder() {
    return sim::os::executablePath().parent_path();
}

inline fs::path childProgram() {
    return testProgramFolder() / (std::string("simos_child") + sim::os::kExecutableSuffix);
}

// The fixture library and its dependency, in a folder of their own away from the test program.
inline fs::path fixtureLibrary() {
    return testProgramFolder() / "simos_fixtures" / (std::string("simos_fixture_library") + kLibrarySuffix);
}
inline fs::path fixtureDependency() {
    return testProgramFolder() / "simos_fixtures" /
           (std::string("simos_fixture_dependency") + kLibrarySuffix);
}

using test_support::readFile;

// The process id a child wrote to `file` (simos_child sleep), once it is there.
inline std::optional<long> waitForProcessId(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::stol(readFile(file));
}

// Whether the process `id` has ended (POSIX: it is gone or a zombie nobody reaped yet). Waits for the end:
// a process that was killed ends soon after, not at once.
inline bool hasEnded(long id) {
#ifdef _WIN32
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        return true;
    }
    const DWORD waited =
        WaitForSingleObject(process, static_cast<DWORD>(std::chrono::milliseconds(kPatience).count()));
    CloseHandle(process);
    return waited == WAIT_OBJECT_0;
#else
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) {
            return true;
        }
        // A zombie's state is the third field of its stat line, after the name in parentheses.
        const std::string stat = readFile("/proc/" + std::to_string(id) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
#endif
}

} // namespace simos_test
