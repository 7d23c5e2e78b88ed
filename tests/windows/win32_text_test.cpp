// Windows only: the narrow text is the ANSI code page, which POSIX systems do not have.

#include "util/platform.hpp"

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

namespace {

struct CodePageCase {
    std::u16string wide;
    std::string narrow;
};

TEST(Win32CodePageTest, NarrowTextIsTheAnsiCodePage) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the cases are for code page 1252, this system's is " << GetACP();
    }
    const CodePageCase both[] = {
        {u"", ""},
        {u"caf\u00E9 \u00D7 2", "caf\xE9 \xD7 2"},
        {u"\u20AC 5 \u201Cq\u201D", "\x80 5 \x93q\x94"},
    };
    for (const CodePageCase& c : both) {
        EXPECT_EQ(platform::utf16ToNarrow(c.wide), c.narrow);
        EXPECT_EQ(platform::narrowToUtf16(c.narrow), c.wide);
    }
    // What the code page cannot hold becomes '?': no look-alike ("best fit") letter, and a lone
    // surrogate too.
    const CodePageCase toNarrow[] = {
        {u"\u5EFA\u7B51", "??"},
        {u"\u0100bc", "?bc"},
        {u"\u0141\u00F3d\u017A", "?\xF3"
                                 "d?"},
        {u"a\xD83D"
         u"b",
         "a?b"},
    };
    for (const CodePageCase& c : toNarrow) {
        EXPECT_EQ(platform::utf16ToNarrow(c.wide), c.narrow) << ::testing::PrintToString(c.wide);
    }
}

} // namespace
