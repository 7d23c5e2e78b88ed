// Windows only: the run-time library's copies of the environment, which getenv reads (the add-on among
// others), and the system's block, which children inherit, hold the same wide text.

#include "sim/os/Environment.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The tests set one variable through sim::os and read it back by separate routes: the run-time
// library's narrow and wide getenv, and systemValue, which asks the system itself. TearDown
// removes the variable, so no value reaches the next test even when an ASSERT leaves early. Both
// spellings of the name must stay the same, or the routes would look at different variables.
constexpr const char* kName = "VEXA_SIMOS_WIN32_VARIABLE";
constexpr const wchar_t* kWideName = L"VEXA_SIMOS_WIN32_VARIABLE";

std::optional<std::wstring> systemValue() {
    wchar_t buffer[256] = {};
    const DWORD length = GetEnvironmentVariableW(kWideName, buffer, 256);
    // A length of 0 alone would also fit a variable with an empty value, so the error code is
    // asked too.
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
    }
    return std::wstring(buffer, length);
}

class Win32EnvironmentTest : public ::testing::Test {
protected:
    void TearDown() override { sim::os::unsetEnvironmentVariable(kName); }
};

TEST_F(Win32EnvironmentTest, TheRunTimeLibraryAndTheSystemHoldTheSameText) {
    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, "J\u00fcrgen \u5f20"));
    const wchar_t* wide = _wgetenv(kWideName);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), L"J\u00fcrgen \u5f20");
    EXPECT_EQ(systemValue(), L"J\u00fcrgen \u5f20");

    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, "C:\\some folder\\services.json"));
    // This value is plain ASCII, which the narrow copy holds unchanged whatever the ANSI code
    // page.
    const char* narrow = std::getenv(kName);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "C:\\some folder\\services.json");

    ASSERT_TRUE(sim::os::unsetEnvironmentVariable(kName));
    EXPECT_EQ(std::getenv(kName), nullptr);
    EXPECT_EQ(_wgetenv(kWideName), nullptr);
    EXPECT_EQ(systemValue(), std::nullopt);
}

TEST_F(Win32EnvironmentTest, AnEmptyValueRemovesTheVariable) {
    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, "set"));
    ASSERT_TRUE(sim::os::setEnvironmentVariable(kName, ""));
    EXPECT_EQ(sim::os::environmentVariable(kName), std::nullopt);
    EXPECT_EQ(systemValue(), std::nullopt);
}

} // namespace
