// Rotation of the log file at its size limit, with a small limit instead of 50 MiB: an existing file is
// appended to and counts towards the limit; the record that would pass the limit goes into a fresh
// "ac.log" after ac.log -> ac.1.log -> ac.2.log -> ac.3.log; no fourth copy is kept.

#include "logging_support.hpp"
#include "support/files.hpp"
#include "util/Log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace logcheck {

// Every record comes from here, so all lines of one message length have the same length.
void emitRecord(int number) {
    VEXA_LOG_INFO("rotation record {:04}", number);
}

} // namespace logcheck

namespace {

namespace fs = std::filesystem;
using shelltest::LogFileTest;

class LogRotationTest : public LogFileTest {
protected:
    fs::path copy(int n) const { return folder.path() / ("ac." + std::to_string(n) + ".log"); }

    // The length of one record line, measured with a logger of its own.
    std::uintmax_t recordLength() {
        const auto probe = folder.path() / "probe" / util::kLogFileName;
        {
            shelltest::ScopedEnv env(util::kLogLevelVariable, std::nullopt);
            util::createLogger(probe.string());
        }
        logcheck::emitRecord(0);
        spdlog::default_logger()->flush();
        return fs::file_size(probe);
    }
};

TEST_F(LogRotationTest, ExistingFileIsAppendedToUntilTheNextRecordWouldPassTheLimit) {
    constexpr std::size_t limit = 4000;
    const std::uintmax_t line = recordLength();
    ASSERT_GT(line, 40u);
    ASSERT_LT(line, limit / 4);

    // A file left by an earlier run that the next record fills exactly to the limit.
    const std::string earlier(limit - line, 'x');
    test_support::writeFile(logFile(), earlier);
    createLogger(std::nullopt, limit);
    logcheck::emitRecord(1);
    spdlog::default_logger()->flush();
    EXPECT_EQ(fs::file_size(logFile()), limit);
    EXPECT_EQ(test_support::readFile(logFile()).substr(0, earlier.size()), earlier);
    EXPECT_FALSE(fs::exists(copy(1)));

    // The next record would pass the limit: the full file becomes ac.1.log, the record starts ac.log.
    logcheck::emitRecord(2);
    spdlog::default_logger()->flush();
    EXPECT_EQ(fs::file_size(copy(1)), limit);
    EXPECT_EQ(test_support::readFile(copy(1)).substr(0, earlier.size()), earlier);
    const auto current = records();
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].message, "rotation record 0002");
}

TEST_F(LogRotationTest, KeepsThreeCopiesOldestLast) {
    const std::uintmax_t line = recordLength();
    const std::size_t perFile = 5;
    createLogger(std::nullopt, static_cast<std::size_t>(line * perFile));
    // Six files' worth of records: two files' worth fall off the end.
    const int total = static_cast<int>(perFile * 6);
    for (int i = 1; i <= total; ++i) {
        logcheck::emitRecord(i);
    }
    spdlog::default_logger()->flush();

    EXPECT_FALSE(fs::exists(copy(4)));
    // Newest records in ac.log, then ac.1.log, ac.2.log, ac.3.log, each full, in order.
    int expected = total - static_cast<int>(perFile) + 1;
    for (const fs::path& file : {logFile(), copy(1), copy(2), copy(3)}) {
        const auto lines = records(file);
        ASSERT_EQ(lines.size(), perFile) << file;
        for (std::size_t i = 0; i < perFile; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "rotation record %04d", expected + static_cast<int>(i));
            EXPECT_EQ(lines[i].message, text) << file;
        }
        expected -= static_cast<int>(perFile);
    }
}

} // namespace
