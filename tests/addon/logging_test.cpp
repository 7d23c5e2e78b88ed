// The log file: its line layout, the level specification of "AC_LOG_LEVEL", timed sections, and what
// happens when the file cannot be created.

#include "logging_support.hpp"
#include "renderer/RendererLibrary.hpp"
#include "renderer/RendererLogFolder.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/Boundary.hpp"
#include "util/Log.hpp"
#include "util/TimedSection.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>

namespace logcheck {

// One record per level, from one function whose name the records must carry.
void emitAllLevels() {
    VEXA_LOG_TRACE("trace record");
    VEXA_LOG_DEBUG("debug record");
    VEXA_LOG_INFO("info record {}", 1);
    VEXA_LOG_WARN("warning record");
    VEXA_LOG_ERROR("error record");
    VEXA_LOG_CRITICAL("critical record");
}

// A sequence whose step fails: the step's record must carry this function's call site. Answers the line
// of the step.
int runFailingStep() {
    const int stepLine = __LINE__ + 1;
    VEXA_GUARDED_STEP("destroy the palette", [] { throw std::runtime_error("the toolkit is gone"); });
    return stepLine;
}

} // namespace logcheck

namespace {

using shelltest::LogFileTest;

std::string levelsOf(const std::vector<shelltest::LogLine>& lines) {
    std::string levels;
    for (const auto& line : lines) {
        levels += line.level;
    }
    return levels;
}

TEST_F(LogFileTest, RecordsCarryTheLayoutAndTheirCallSite) {
    createLogger("trace");
    const int firstLine = __LINE__ + 1;
    VEXA_LOG_INFO("hello {} {}", "log", 42);
    logcheck::emitAllLevels();

    const auto lines = records();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].level, 'I');
    EXPECT_EQ(lines[0].processId, static_cast<long>(::getpid()));
    EXPECT_EQ(lines[0].sourceFile, "logging_test.cpp"); // base name only
    EXPECT_EQ(lines[0].sourceLine, std::to_string(firstLine));
    EXPECT_EQ(lines[0].message, "hello log 42");
    EXPECT_EQ(levelsOf(lines), "ITDIWEC");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].function, "logcheck::emitAllLevels");
    }
    EXPECT_EQ(lines[3].message, "info record 1");
}

TEST_F(LogFileTest, AFailedStepIsLoggedAtTheCallSiteOfItsSequence) {
    createLogger(std::nullopt);
    const int stepLine = logcheck::runFailingStep();

    const auto lines = records();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'E');
    EXPECT_EQ(lines[0].sourceFile, "logging_test.cpp");
    EXPECT_EQ(lines[0].sourceLine, std::to_string(stepLine));
    EXPECT_EQ(lines[0].function, "logcheck::runFailingStep");
    EXPECT_EQ(lines[0].message, "destroy the palette: the toolkit is gone");
}

// Records carry the local time of day, in whatever zone the user's system is set to. The zone here is
// five and a half hours ahead of UTC, so a record in UTC cannot pass.
TEST_F(LogFileTest, RecordsCarryTheLocalTime) {
    struct ZoneReread {
        ~ZoneReread() { ::tzset(); } // after the zone below is restored
    } reread;
    const shelltest::ScopedEnv zone("TZ", "VXT-05:30");
    ::tzset();
    const auto localNow = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        return local.tm_hour * 60 + local.tm_min;
    };
    createLogger("info");
    const int before = localNow();
    VEXA_LOG_INFO("what time is it");
    const int after = localNow();
    const auto lines = records();
    ASSERT_EQ(lines.size(), 1u);
    const int logged = lines[0].hour * 60 + lines[0].minute;
    EXPECT_TRUE(logged == before || logged == after) << lines[0].hour << ":" << lines[0].minute;
}

// The file's size limit and the flusher's interval, as the log's readers rely on them.
TEST(LogLimits, FiftyMebibytesPerFileAndAFlushEveryThreeSeconds) {
    EXPECT_EQ(util::kLogFileMaxSize, 50u * 1024u * 1024u);
    EXPECT_EQ(util::kLogFileCopies, 3u);
    EXPECT_EQ(util::kLogFlushInterval, std::chrono::seconds(3));
}

struct LevelCase {
    const char* name;
    std::optional<std::string> specification;
    const char* expectedLevels; // letters of emitAllLevels' records that are written
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelSpecificationTest : public LogFileTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelSpecificationTest, SelectsTheRecordsWritten) {
    createLogger(GetParam().specification);
    logcheck::emitAllLevels();
    EXPECT_EQ(levelsOf(records()), GetParam().expectedLevels);
}

INSTANTIATE_TEST_SUITE_P(
    AcLogLevel, LevelSpecificationTest,
    ::testing::Values(LevelCase{"Unset", std::nullopt, "IWEC"}, LevelCase{"Empty", "", "IWEC"},
                      LevelCase{"Trace", "trace", "TDIWEC"}, LevelCase{"TraceUpperCase", "TRACE", "TDIWEC"},
                      LevelCase{"NamedLogger", "VERova=debug", "DIWEC"},
                      LevelCase{"UnknownLevelIgnored", "verbose", "IWEC"},
                      LevelCase{"MixedCaseWarning", "Warning", "WEC"}, LevelCase{"ShortWarn", "warn", "WEC"},
                      LevelCase{"ShortErr", "err", "EC"}, LevelCase{"Off", "off", ""},
                      LevelCase{"NamedLoggerWinsOverBareLevel", "debug,VERova=Critical", "C"},
                      LevelCase{"UnknownItemSkippedOthersApplied", "verbose,VERova=trace", "TDIWEC"},
                      LevelCase{"OtherLoggerOnly", "SomeoneElse=trace", "IWEC"},
                      LevelCase{"SpacesAroundItems", " VERova = error ", "EC"},
                      // The value is read into a 128-byte buffer: 127 characters fit, 128 count as unset.
                      LevelCase{"LongestValueThatFits", "trace" + std::string(122, ','), "TDIWEC"},
                      LevelCase{"ValueTooLongCountsAsUnset", "trace" + std::string(123, ','), "IWEC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFileTest, TimedSectionLogsItsLabelAndSecondsWithoutSourceLocation) {
    createLogger(std::nullopt);
    { const auto timed = util::timedSection("Zip vxa"); }
    try {
        const auto timed = util::timedSection("Export scene");
        throw std::runtime_error("leaving by exception");
    } catch (const std::runtime_error&) {
    }

    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex seconds(R"(\d+(\.\d+)?(e-?\d+)?)");
    const char* labels[] = {"Zip vxa", "Export scene"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].level, 'I');
        EXPECT_EQ(lines[i].sourceFile + ":" + lines[i].sourceLine + "#" + lines[i].function, ":#"); // "<:#>"
        const std::string prefix = std::string(labels[i]) + " Time eplased: ";
        ASSERT_EQ(lines[i].message.rfind(prefix, 0), 0u) << lines[i].message;
        EXPECT_TRUE(std::regex_match(lines[i].message.substr(prefix.size()), seconds)) << lines[i].message;
    }
}

TEST_F(LogFileTest, SecondSetUpReplacesTheFirstLogger) {
    createLogger("trace");
    VEXA_LOG_INFO("first");
    const auto secondFile = folder.path() / "second" / util::kLogFileName;
    {
        shelltest::ScopedEnv env(util::kLogLevelVariable, std::nullopt);
        ASSERT_NO_THROW(util::createLogger(secondFile.string()));
    }
    VEXA_LOG_TRACE("not at the default level");
    VEXA_LOG_INFO("second");

    EXPECT_EQ(spdlog::default_logger()->name(), util::kLoggerName);
    EXPECT_EQ(spdlog::get(util::kLoggerName), spdlog::default_logger());
    const auto first = records();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].message, "first");
    const auto second = records(secondFile);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].message, "second");
}

TEST_F(LogFileTest, InitLoggingDisablesLoggingWhenTheFileCannotBeCreated) {
    // The renderer library's log folder lies below a regular file, so "ac.log" cannot be created.
    const auto blocker = folder.path() / "not_a_folder";
    test_support::writeFile(blocker, "x");
    const auto config = folder.path() / "standin.json";
    test_support::writeFile(config, R"({"logFolder": ")" + (blocker / "logs").string() + R"("})");
    shelltest::ScopedEnv standin("VEXA_STANDIN_CONFIG", config.string());
    shelltest::ScopedEnv level(util::kLogLevelVariable, "trace");

    EXPECT_NO_THROW(util::initLogging(&renderer::rendererLogFolder));
    auto logger = spdlog::default_logger();
    EXPECT_EQ(logger->name(), util::kLoggerName);
    EXPECT_FALSE(logger->should_log(spdlog::level::critical));
    EXPECT_NO_THROW(VEXA_LOG_CRITICAL("goes nowhere {}", 1));
    EXPECT_FALSE(std::filesystem::exists(blocker / "logs"));
}

TEST_F(LogFileTest, InitLoggingWritesIntoTheRendererLibrarysLogFolder) {
    const auto logs = folder.path() / "renderer logs";
    const auto config = folder.path() / "standin.json";
    test_support::writeFile(config, R"({"logFolder": ")" + logs.string() + R"("})");
    shelltest::ScopedEnv standin("VEXA_STANDIN_CONFIG", config.string());
    shelltest::ScopedEnv level(util::kLogLevelVariable, std::nullopt);

    util::initLogging(&renderer::rendererLogFolder);
    VEXA_LOG_INFO("in the renderer's folder");
    const auto lines = records(logs / util::kLogFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "in the renderer's folder");
}

// Log folder answers of a library table built by hand.
std::u16string reportedFolder;
void reportFolder(char16_t* buffer, std::int32_t capacity) {
    const auto n = std::min<std::size_t>(reportedFolder.size(), static_cast<std::size_t>(capacity));
    std::copy_n(reportedFolder.begin(), n, buffer); // no terminator when the text fills the buffer
}

TEST(LogFolder, ComesFromTheRendererLibraryOrTheFallback) {
    test_support::TempFolder data("xdg");
    shelltest::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());

    renderer::RendererLibrary missing; // no library, no entry point
    EXPECT_EQ(renderer::logFolder(missing).path, data.path() / "VexaC" / "logs");
    EXPECT_EQ(util::fallbackLogFolder(), data.path() / "VexaC" / "logs");

    renderer::RendererLibrary library;
    library.loaded = true;
    library.pVexaGetLogDir = &reportFolder;
    reportedFolder = u"/var/log/vexa render/\u65e5\u5fd7";
    EXPECT_EQ(renderer::logFolder(library).path, std::filesystem::path(reportedFolder));
    EXPECT_EQ((renderer::logFolder(library).path / util::kLogFileName).string(),
              "/var/log/vexa render/\xe6\x97\xa5\xe5\xbf\x97/ac.log");

    reportedFolder.clear(); // an empty folder: "ac.log" relative to the current directory
    EXPECT_EQ((renderer::logFolder(library).path / util::kLogFileName).string(), "ac.log");

    reportedFolder = std::u16string(2000, u'a'); // longer than the buffer: cut at its last character
    EXPECT_EQ(renderer::logFolder(library).path.string(),
              std::string(renderer::kLogDirBufferLength - 1, 'a'));
}

} // namespace
