// The exception boundary: what reaches the log when an exception stops at a command, a pass or an
// entry point, and the steps of a sequence that must all run.

#include "mesh_test_support.hpp"
#include "util/Boundary.hpp"

#include "GSRoot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mesh_test::LogCapture;
using mesh_test::LogRecord;

struct ThrownCase {
    const char* what;
    std::function<void()> raise;
    std::string logged; // after the prefix
};

TEST(Boundary, EachKindOfExceptionBecomesOneRecordAtTheCallSite) {
    const ThrownCase cases[] = {
        {"host exception", [] { throw GS::GSException("Bad index", "element 4"); }, "Bad index element 4"},
        {"host exception without a message", [] { throw GS::GSException("Bad index"); }, "Bad index "},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"anything else", [] { throw 42; }, "Unkown exception."},
    };
    for (const ThrownCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        try {
            c.raise();
        } catch (...) {
            VEXA_LOG_CAUGHT(critical, "command {}: ", 32502);
        }
        const std::vector<LogRecord> records = log.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, spdlog::level::critical);
        EXPECT_EQ(records[0].message, "command 32502: " + c.logged);
        // The record names the boundary that caught it, not the helper.
        EXPECT_TRUE(records[0].function.ends_with(
            "Boundary_EachKindOfExceptionBecomesOneRecordAtTheCallSite_Test::TestBody"))
            << records[0].function;
    }
}

TEST(Boundary, AFailingStepIsLoggedAndTheNextStepsStillRun) {
    LogCapture log;
    std::vector<std::string> ran;
    VEXA_GUARDED_STEP("unlink", [&] { ran.push_back("unlink"); });
    VEXA_GUARDED_STEP("destroy the palette", [&] {
        ran.push_back("destroy the palette");
        throw std::runtime_error("the toolkit is gone");
    });
    VEXA_GUARDED_STEP("stop analytics", [&] {
        ran.push_back("stop analytics");
        throw 7;
    });
    VEXA_GUARDED_STEP("stop the update check", [&] { ran.push_back("stop the update check"); });

    EXPECT_EQ(ran, (std::vector<std::string>{"unlink", "destroy the palette", "stop analytics",
                                             "stop the update check"}));
    const std::vector<LogRecord> records = log.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, spdlog::level::err);
    EXPECT_EQ(records[0].message, "destroy the palette: the toolkit is gone");
    EXPECT_EQ(records[1].message, "stop analytics: Unkown exception.");
    // Each record names the sequence that ran the step, not the helper.
    for (const LogRecord& record : records) {
        EXPECT_TRUE(
            record.function.ends_with("Boundary_AFailingStepIsLoggedAndTheNextStepsStillRun_Test::TestBody"))
            << record.function;
    }
}

} // namespace
