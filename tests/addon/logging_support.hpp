#pragma once
// Reading the add-on's log back: a fixture that sets up the logger in a temporary folder (and puts the
// previous default logger back afterwards) and a parser for the line layout
// "[YY-MM-DD HH:MM:SS.mmm] [L] [pid] [tid] <file:line#function> message" with "\r\n" line ends.

#include "shell_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace shelltest {

struct LogLine {
    char level = '?';
    long processId = 0;
    std::string sourceFile, sourceLine, function, message;
    int hour = 0, minute = 0; // the record's time of day
};

// Splits a log file into records; every line must end in "\r\n" and match the layout.
inline std::vector<LogLine> parseLog(const std::string& content) {
    static const std::regex layout(
        R"(^\[\d{2}-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.\d{3}\] \[([TDIWEC])\] )"
        R"(\[(\d+)\] \[\d+\] <([^:<>]*):(\d*)#([^<>]*)> (.*)$)");
    std::vector<LogLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "last line without \"\\r\\n\": " << content.substr(start);
        if (end == std::string::npos) {
            break;
        }
        const std::string text = content.substr(start, end - start);
        EXPECT_EQ(text.find('\n'), std::string::npos) << "bare line feed in: " << text;
        std::smatch m;
        if (!std::regex_match(text, m, layout)) {
            ADD_FAILURE() << "line does not match the layout: " << text;
        } else {
            const int month = std::stoi(m[1]), day = std::stoi(m[2]);
            EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << text;
            EXPECT_LT(std::stoi(m[3]), 24) << text;
            lines.push_back(LogLine{m.str(6)[0], std::stol(m[7]), m[8], m[9], m[10], m[11], std::stoi(m[3]),
                                    std::stoi(m[4])});
        }
        start = end + 2;
    }
    return lines;
}

class LogFileTest : public ::testing::Test {
protected:
    LogFileTest() : folder("log"), previous(spdlog::default_logger()) {}
    ~LogFileTest() override { spdlog::set_default_logger(previous); }

    std::filesystem::path logFile() const { return folder.path() / util::kLogFileName; }

    // Creates the logger with "AC_LOG_LEVEL" as given (nullopt: unset).
    void createLogger(const std::optional<std::string>& levelSpec,
                      std::size_t maxSize = util::kLogFileMaxSize) {
        ScopedEnv env(util::kLogLevelVariable, levelSpec);
        util::createLogger(logFile().string(), maxSize);
    }

    std::vector<LogLine> records(const std::filesystem::path& file) const {
        spdlog::default_logger()->flush();
        return parseLog(test_support::readFile(file));
    }
    std::vector<LogLine> records() const { return records(logFile()); }

    test_support::TempFolder folder;
    std::shared_ptr<spdlog::logger> previous;
};

} // namespace shelltest
