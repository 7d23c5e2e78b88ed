// Numbers of the add-on's documents read as strtod reads them in the "C" locale (this test process never
// sets another), finite ones only.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "DecimalText.hpp"

namespace {

TEST(DecimalTextTest, ReadsTheLeadingNumberAsStrtodDoesInTheCLocale) {
    const char* const texts[] = {
        "0.3",      "  \t+2.5e1 m", "-0.000001", "1,5" /* a German locale's comma ends the number */,
        ".5",       "7.",           "0x1p-1",    "0X1A",
        "0xg",      "0x-1",         "1e5e3",     "",
        "   ",      "x1",           ".",         "-",
        "--1",      "+-1",          "nan",       "-inf",
        "Infinity", "1e999",        "-1e999",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        char* end = nullptr;
        errno = 0;
        const double expected = std::strtod(text, &end);
        const bool usable = end != text && errno != ERANGE && std::isfinite(expected);
        const auto read = standin::leadingNumber(text);
        ASSERT_EQ(read.has_value(), usable);
        if (read) {
            EXPECT_EQ(read->value, expected);
            EXPECT_EQ(std::signbit(read->value), std::signbit(expected));
            EXPECT_EQ(read->end, static_cast<std::size_t>(end - text));
        }
    }
    EXPECT_TRUE(std::signbit(standin::leadingNumber("-0")->value));
    EXPECT_DOUBLE_EQ(standin::leadingNumber("0.3")->value, 0.3);
}

} // namespace
