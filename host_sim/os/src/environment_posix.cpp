// Environment variables on POSIX systems, whose bytes are UTF-8 in practice.

#include "sim/os/Environment.hpp"

#include <cstdlib>

namespace sim::os {

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool setEnvironmentVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unsetEnvironmentVariable(const std::string& name) {
    return ::unsetenv(name.c_str()) == 0;
}

} // namespace sim::os
