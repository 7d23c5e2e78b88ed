// Environment variables read as UTF-8: on Windows the value is read wide, so letters outside the ANSI
// code page (a user folder named "Jürgen 张") survive.

#include "support/ScopedEnv.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* kName = "VEXA_PLATFORM_TEST_VALUE";

TEST(EnvironmentVariable, ReadsTheValueInUtf8) {
    const std::string cases[] = {"plain", "C:\\Users\\J\xc3\xbcrgen \xe5\xbc\xa0\\vexac_services.json",
                                 "\xf0\x9f\x8f\xa0 emoji outside the basic plane"};
    for (const std::string& value : cases) {
        const test_support::ScopedEnv variable(kName, value);
        EXPECT_EQ(platform::environmentVariable(kName), std::optional<std::string>(value));
    }
}

TEST(EnvironmentVariable, AnUnsetVariableIsNothing) {
    const test_support::ScopedEnv variable(kName, std::nullopt);
    EXPECT_EQ(platform::environmentVariable(kName), std::nullopt);
}

} // namespace
