#include "util/logging.hpp"

#include "util/AddOnFolder.hpp"
#include "util/Log.hpp"
#include "util/PathText.hpp"
#include "util/platform.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>

namespace util {

namespace {

void reportDisabled(const char* reason) {
    // Nothing else can report it: the log itself is what failed.
    std::fprintf(stderr, "VexaC: logging disabled: %s\n", reason);
}

// The logging library's registry is shared by the process and outlives this module when the host
// unloads it. The logger, its sinks and their shared-pointer control blocks hold code of this module,
// so they must leave the registry while the module is still loaded: as the module unloads, this flushes
// the logger installed last, takes it out of the registry and, where it is still the default, puts back
// the default logger the process had before. Created on the first set-up, after the registry itself,
// so it also goes before the registry at process exit.
class ReleaseAtUnload {
public:
    ReleaseAtUnload() : processDefault(spdlog::default_logger()) {}
    ~ReleaseAtUnload() {
        try {
            const std::shared_ptr<spdlog::logger> ours = installed.lock();
            if (ours == nullptr) {
                return;
            }
            ours->flush();
            const std::shared_ptr<spdlog::logger> current = spdlog::default_logger();
            if (spdlog::get(ours->name()) == ours) {
                spdlog::drop(ours->name()); // also clears the default when it bears the same name
            }
            spdlog::set_default_logger(current == ours ? processDefault : current);
        } catch (...) {
        }
    }
    ReleaseAtUnload(const ReleaseAtUnload&) = delete;
    ReleaseAtUnload& operator=(const ReleaseAtUnload&) = delete;

    void install(const std::shared_ptr<spdlog::logger>& logger) {
        installed = logger;
        // Replaces the registry's entry under the same name, so a second set-up does not fail.
        spdlog::set_default_logger(logger);
    }

private:
    std::shared_ptr<spdlog::logger> processDefault;
    std::weak_ptr<spdlog::logger> installed;
};

void setDefaultLogger(const std::shared_ptr<spdlog::logger>& logger) {
    static ReleaseAtUnload release;
    release.install(logger);
}

} // namespace

std::filesystem::path fallbackLogFolder() {
    return util::addOnFolderIn(platform::localAppDataFolder()) / "logs";
}

std::optional<std::string> readLogLevelVariable() {
    const char* value = std::getenv(kLogLevelVariable);
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::size_t length = ::strnlen(value, kLogLevelBufferSize);
    if (length == 0 || length >= kLogLevelBufferSize) {
        return std::nullopt;
    }
    return std::string(value, length);
}

void applyLogLevelSpecification(const std::string& specification) {
    spdlog::cfg::helpers::load_levels(specification);
}

namespace {

// The file name in the logging library's own form. On Windows the library is built with wide file names:
// a narrow name would be decoded in the ANSI code page, and a log folder under a user named "Jürgen 张"
// would come out as another folder.
spdlog::filename_t logFileName(const std::filesystem::path& file) {
#ifdef _WIN32
    static_assert(std::is_same_v<spdlog::filename_t, std::wstring>,
                  "the Windows build needs SPDLOG_WCHAR_FILENAMES");
    return file.wstring();
#else
    return file.string();
#endif
}

} // namespace

void createLogger(const std::filesystem::path& filePath, std::size_t maxFileSize) {
    // An existing file is appended to; its size counts towards the limit.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logFileName(filePath), maxFileSize,
                                                                       kLogFileCopies,
                                                                       /*rotate_on_open=*/false);
    // Built directly rather than through the registry's factory, so the level starts at the logger's
    // own default (info) even when an earlier set-up in this process left another global level behind.
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        kLogPattern, spdlog::pattern_time_type::local, kLogLineEnd));
    setDefaultLogger(logger);
    spdlog::flush_every(kLogFlushInterval);
    if (const auto specification = readLogLevelVariable()) {
        applyLogLevelSpecification(*specification);
    }
}

void stopLogging() noexcept {
    try {
        if (spdlog::logger* logger = spdlog::default_logger_raw(); logger != nullptr) {
            logger->flush();
        }
        spdlog::flush_every(std::chrono::seconds::zero()); // the flusher's thread is joined here
    } catch (...) {
        // Nothing reaches the host.
    }
}

void disableLogging() {
    auto logger =
        std::make_shared<spdlog::logger>(kLoggerName, std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(spdlog::level::off); // the level test fails first, so a record costs nothing
    setDefaultLogger(logger);
}

// Even the fallback allocates; nothing of it may leave the initialisation entry point.
static void fallBackToNoLogging(const char* reason) noexcept {
    try {
        reportDisabled(reason);
        disableLogging();
    } catch (...) {
    }
}

void initLogging(const std::function<LogFolder()>& folder) noexcept {
    try {
        const LogFolder where = folder();
        const std::filesystem::path file = where.path / kLogFileName;
        createLogger(file);
        if (!where.namedByRenderer) {
            VEXA_LOG_WARN("The renderer library names no log folder; logging to {}", utf8Path(file));
        }
    } catch (const std::exception& e) {
        fallBackToNoLogging(e.what());
    } catch (...) {
        fallBackToNoLogging("unknown error");
    }
}

} // namespace util
