// Environment variables on Windows: the run-time library's wide copy, which getenv and _wgetenv read,
// kept in step with the system's block, which the programs the process starts inherit.

#include "support_win32.hpp"

#include "sim/os/Environment.hpp"

#include <cstdlib>

namespace sim::os {

namespace {

bool isValidName(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("=\0", 2)) == std::string::npos;
}

} // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
    if (!isValidName(name)) {
        return std::nullopt;
    }
    const wchar_t* value = _wgetenv(win32::widen(name).c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(win32::toUtf8(value));
}

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    if (!isValidName(name) || value.find('\0') != std::string::npos) {
        return false;
    }
    // The run-time library holds no empty values: its copy and the system's block would disagree.
    if (value.empty()) {
        return unsetEnvironmentVariable(name);
    }
    // _wputenv_s sets the run-time library's narrow and wide copies; the system's block is set as well, in
    // case the library keeps it to itself.
    const std::wstring wideName = win32::widen(name);
    const std::wstring wideValue = win32::widen(value);
    return _wputenv_s(wideName.c_str(), wideValue.c_str()) == 0 &&
           SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str()) != 0;
}

bool unsetEnvironmentVariable(const std::string& name) {
    if (!isValidName(name)) {
        return false;
    }
    // Removing a variable that is not set succeeds in the run-time library but not with the system.
    const std::wstring wideName = win32::widen(name);
    return _wputenv_s(wideName.c_str(), L"") == 0 &&
           (SetEnvironmentVariableW(wideName.c_str(), nullptr) != 0 ||
            GetLastError() == ERROR_ENVVAR_NOT_FOUND);
}

} // namespace sim::os
