#pragma once
// Set-up of the add-on's diagnostic log: one logger "VERova", the library's default logger, writing
// through a size-rotated file sink into the renderer library's log folder. Records are issued with the
// macros of Log.hpp; timed sections with TimedSection.hpp.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace util {

inline constexpr const char* kLoggerName = "VERova";
inline constexpr const char* kLogFileName = "ac.log";
inline constexpr std::size_t kLogFileMaxSize = 52'428'800; // 50 MiB
inline constexpr std::size_t kLogFileCopies = 3;           // ac.1.log to ac.3.log
inline constexpr const char* kLogPattern = "[%C-%m-%d %H:%M:%S.%e] [%L] [%P] [%t] <%s:%##%!> %v";
inline constexpr const char* kLogLineEnd = "\r\n";
inline constexpr std::chrono::seconds kLogFlushInterval{3};
inline constexpr const char* kLogLevelVariable = "AC_LOG_LEVEL";
// The level specification is read into a buffer of this many bytes, its NUL included; a longer value
// counts as unset.
inline constexpr std::size_t kLogLevelBufferSize = 128;

// Where "ac.log" goes: a folder, and whether it is the one the renderer library names (else the fallback
// folder, which the log then says).
struct LogFolder {
    std::filesystem::path path;
    bool namedByRenderer = true;
};

// Sets up logging in the folder `folder` answers; called once, first thing in Initialize. Never throws:
// when the log file cannot be created (or its path cannot be represented), logging is disabled for the
// rest of the run.
void initLogging(const std::function<LogFolder()>& folder) noexcept;

// Creates the logger over `filePath` and makes it the default (replacing an earlier one), starts the
// periodic flusher and applies "AC_LOG_LEVEL". Throws what the logging library or the file system
// throws. `maxFileSize` is the rotation limit; only tests pass anything but the default.
void createLogger(const std::filesystem::path& filePath, std::size_t maxFileSize = kLogFileMaxSize);

// The local application-data folder's "VexaC/logs".
std::filesystem::path fallbackLogFolder();

// The value of "AC_LOG_LEVEL" as the bounded read sees it: nullopt when unset, empty, or too long for
// the buffer.
std::optional<std::string> readLogLevelVariable();
// Applies a level specification: comma-separated items, each a level name alone (all loggers) or
// "logger=level"; level names are case-insensitive, items with unknown level names are skipped.
void applyLogLevelSpecification(const std::string& specification);

// The last step of the module's unloading: the log is flushed and its periodic flusher thread stopped and
// joined here, never by a static destructor (on Windows that runs under the loader's lock, where joining a
// thread hangs the host). The logger stays: a record written later still reaches the file when it closes.
void stopLogging() noexcept;

// Replaces the default logger by a "VERova" that discards everything (level off, no sink output).
void disableLogging();

} // namespace util
