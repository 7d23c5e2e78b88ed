#pragma once
// Shared pieces of the scenario parser's tests.

#include "sim/Scenario.hpp"

#include <gtest/gtest.h>

#include <string>

namespace scenario_test {

// Parses `script` as the file "bad.txt" and checks that it is refused with an error that says `message`.
inline void expectRefused(const std::string& script, const std::string& message) {
    SCOPED_TRACE(script);
    try {
        sim::parseScenario(script, "bad.txt");
        ADD_FAILURE() << "no error";
    } catch (const sim::ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

} // namespace scenario_test
