// The process on Windows: the module file name, the wide command line, the console.

#include "support_win32.hpp"

#include "sim/os/Process.hpp"

#include <shellapi.h>

#include <memory>

namespace sim::os {

std::filesystem::path executablePath() {
    return win32::moduleFileName(nullptr);
}

std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count),
                                                              &LocalFree);
    std::vector<std::string> arguments;
    if (words == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(win32::toUtf8(words.get()[i]));
    }
    return arguments;
}

bool runsAsSuperuser() {
    return false;
}

bool standardOutputIsTerminal() {
    // The run-time library's isatty also says yes for the NUL device; only a console has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::uint64_t currentThreadId() {
    return GetCurrentThreadId();
}

std::uint64_t physicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : 0;
}

bool isExecutableFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

} // namespace sim::os
