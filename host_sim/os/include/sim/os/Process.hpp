#pragma once
// What the simulated host asks of the system about its own process: its file, its arguments, its standard
// output, its threads and the machine's memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim::os {

// Program files: "" on POSIX, ".exe" on Windows.
#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
#else
inline constexpr const char* kExecutableSuffix = "";
#endif

// The full path of the process's executable file (POSIX: /proc/self/exe; Windows: GetModuleFileNameW);
// empty when it cannot be determined.
std::filesystem::path executablePath();

// The program's arguments after its own name, as UTF-8 (Windows: from the wide command line; `argv` is in
// the narrow code page there and is not used).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Whether the process runs as the superuser (POSIX: effective user id 0; Windows: never so called, an
// administrator's programs run as any user's).
bool runsAsSuperuser();

// Whether standard output goes to a terminal (a console on Windows).
bool standardOutputIsTerminal();

// The system's number of the calling thread (POSIX: gettid; Windows: GetCurrentThreadId).
std::uint64_t currentThreadId();

// The machine's physical memory in bytes; 0 when it cannot be determined.
std::uint64_t physicalMemoryBytes();

// Whether `file` is a regular file this process may run (POSIX: execute permission; Windows: any regular
// file, the loader judges its content).
bool isExecutableFile(const std::filesystem::path& file);

} // namespace sim::os
