#pragma once
// The process's environment variables, as UTF-8 on every platform (Windows: the wide variables, never the
// narrow code page's copy).

#include <optional>
#include <string>

namespace sim::os {

// Separates the folders of PATH.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// The value of `name`; nothing when it is not set (an empty value is set).
std::optional<std::string> environmentVariable(const std::string& name);

// Sets `name` for this process, its libraries and the programs it starts (Windows: the run-time library's
// copy, which getenv reads, and the system's block, which children inherit). False when it cannot be set
// (a name with '=' or a NUL character, for one). Windows: an empty value removes the variable, as the
// run-time library holds no empty values.
bool setEnvironmentVariable(const std::string& name, const std::string& value);
// Removes `name`; true when it is not set afterwards.
bool unsetEnvironmentVariable(const std::string& name);

} // namespace sim::os
