// Environment variables read as UTF-8: on Windows the value is read wide, so letters outside the ANSI
// code page (a user folder named "Jürgen 张") survive.

#include "util/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <wchar.h>
#endif

namespace {

constexpr const char* kName = "VEXA_PLATFORM_TEST_VALUE";

// Sets the variable to a UTF-8 value (wide on Windows) for the scope; nullopt removes it.
class WideVariable {
public:
    explicit WideVariable(const std::optional<std::string>& value) { set(value); }
    ~WideVariable() { set(std::nullopt); }
    WideVariable(const WideVariable&) = delete;
    WideVariable& operator=(const WideVariable&) = delete;

private:
    static void set(const std::optional<std::string>& value) {
#ifdef _WIN32
        const std::u16string name = platform::utf8ToUtf16(kName);
        const std::u16string text = platform::utf8ToUtf16(value.value_or(""));
        // An empty value removes the variable on Windows.
        _wputenv_s(reinterpret_cast<const wchar_t*>(name.c_str()),
                   reinterpret_cast<const wchar_t*>(text.c_str()));
#else
        if (value) {
            setenv(kName, value->c_str(), 1);
        } else {
            unsetenv(kName);
        }
#endif
    }
};

TEST(EnvironmentVariable, ReadsTheValueInUtf8) {
    const std::string cases[] = {"plain", "C:\\Users\\J\xc3\xbcrgen \xe5\xbc\xa0\\vexac_services.json",
                                 "\xf0\x9f\x8f\xa0 emoji outside the basic plane"};
    for (const std::string& value : cases) {
        WideVariable variable(value);
        EXPECT_EQ(platform::environmentVariable(kName), std::optional<std::string>(value));
    }
}

TEST(EnvironmentVariable, AnUnsetVariableIsNothing) {
    WideVariable variable(std::nullopt);
    EXPECT_EQ(platform::environmentVariable(kName), std::nullopt);
}

} // namespace
