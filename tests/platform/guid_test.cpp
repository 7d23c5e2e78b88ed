// GUIDs, on every system: the text form, and new GUIDs are distinct random (version 4) GUIDs.

#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// A GUID given field by field, with the exact text it must print.
struct GuidTextCase {
    platform::Guid guid;
    const char* text;
};

TEST(GuidTest, TextFormIsUpperCaseWithFixedWidthFields) {
    // The first two bytes of data4 form the fourth group and the other six the last one. Small
    // values show the zero padding: data1 of 0x1 prints as 00000001, and bytes 4 and 5 as 0405.
    const GuidTextCase cases[] = {
        {{}, "00000000-0000-0000-0000-000000000000"},
        {{0x0123ABCD, 0x0A0B, 0xF00D, {0x00, 0x01, 0xAB, 0xCD, 0xEF, 0x10, 0x02, 0xFF}},
         "0123ABCD-0A0B-F00D-0001-ABCDEF1002FF"},
        {{0x1, 0x2, 0x3, {0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xA, 0xB}}, "00000001-0002-0003-0405-060708090A0B"},
        {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    };
    for (const GuidTextCase& c : cases) {
        EXPECT_EQ(platform::guidToString(c.guid), c.text);
    }
}

// "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX" with upper-case hexadecimal digits, Y one of 8, 9, A, B.
bool hasVersionFourTextForm(const std::string& text) {
    // A dot stands for one hexadecimal digit and Y for the variant digit; the hyphens and the 4
    // must match literally.
    const std::string pattern = "........-....-4...-Y...-............";
    // Equal lengths also keep pattern[i] in range in the loop below.
    if (text.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        const bool fits = pattern[i] == '.'   ? hexDigit
                          : pattern[i] == 'Y' ? (c == '8' || c == '9' || c == 'A' || c == 'B')
                                              : c == pattern[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}

TEST(GuidTest, NewGuidsAreDistinctRandomVersionFourGuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const platform::Guid guid = platform::newGuid();
        // The version is the top four bits of data3: 0x4ABC >> 12 is 4.
        EXPECT_EQ(guid.data3 >> 12, 4) << "version field";
        // The top two bits must be 10, so this byte runs from 0x80 to 0xBF, which is why the text
        // shows 8, 9, A or B there.
        EXPECT_EQ(guid.data4[0] & 0xC0, 0x80) << "RFC 4122 variant";
        const std::string text = platform::guidToString(guid);
        ASSERT_TRUE(hasVersionFourTextForm(text)) << text;
        EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
    }
}

} // namespace
