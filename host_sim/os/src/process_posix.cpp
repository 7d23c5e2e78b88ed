// The process on POSIX systems: /proc, unistd.

#include "sim/os/Process.hpp"

#include <unistd.h>

namespace sim::os {

std::filesystem::path executablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read of the link, as where /proc is not mounted, gives an empty path instead of an
    // exception.
    return error ? std::filesystem::path() : self;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // Drops the program's own name. With argc 0 the range would end before it starts, so it is
    // never formed.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool runsAsSuperuser() {
    return ::geteuid() == 0;
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

std::uint64_t currentThreadId() {
    return static_cast<std::uint64_t>(::gettid());
}

std::uint64_t physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot tell; cast to unsigned, that would become a huge
    // size, so 0 stands for unknown.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool isExecutableFile(const std::filesystem::path& file) {
    std::error_code error;
    // Folders usually carry the execute bit too, so access alone would accept them.
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace sim::os
