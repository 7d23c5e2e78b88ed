// Text conversions on every system: UTF-8 <-> UTF-16 with replacement of ill-formed input, and the
// narrow text's cases that hold in every code page.

#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

struct WellFormedCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

const WellFormedCase wellFormed[] = {
    {"Empty", "", u""},
    {"Ascii", "Vexa Sync 1.0 (C:\\Render)", u"Vexa Sync 1.0 (C:\\Render)"},
    {"EmbeddedNul", "a\0b"s, u"a\0b"s},
    {"Accented",
     "caf\xC3\xA9 Gr\xC3\xB6\xC3\x9F"
     "e",
     u"caf\u00E9 Gr\u00F6\u00DFe"},
    {"Cjk", "\xE5\xBB\xBA\xE7\xAD\x91\xE8\xAE\xBE\xE8\xAE\xA1", u"\u5EFA\u7B51\u8BBE\u8BA1"},
    {"EmojiSurrogatePair", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
    {"TwoByteEdges", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"ThreeByteEdges", "\xE0\xA0\x80\xEF\xBF\xBF\xEF\xBF\xBD", u"\u0800\uFFFF\uFFFD"},
    {"FourByteEdges", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},
};

class WellFormedTextTest : public ::testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormedTextTest, ConvertsBothWays) {
    const WellFormedCase& c = GetParam();
    EXPECT_EQ(platform::utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform::utf16ToUtf8(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Unicode, WellFormedTextTest, ::testing::ValuesIn(wellFormed),
                         [](const ::testing::TestParamInfo<WellFormedCase>& info) {
                             return info.param.name;
                         });

// Each maximal ill-formed subpart becomes one U+FFFD and decoding resumes at the next byte, as the
// Windows converters and web browsers do.
TEST(IllFormedTextTest, InvalidUtf8BecomesReplacementCharacters) {
    const struct {
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\x80"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},     // cut off at the end
        {"\xE2\x82", u"\uFFFD"}, // cut off after two of three bytes
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},                // interrupted by ASCII
        {"\xF0\x9F\x98", u"\uFFFD"}, // cut-off emoji
        {"\xF0\x9F\x98"
         "\xC3\xA9",
         u"\uFFFD\u00E9"},                                 // interrupted by a whole character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong '/'
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xF5\xBF", u"\uFFFD\uFFFD"},                     // never a lead byte
        {"\xC3\xA9\xA9", u"\u00E9\uFFFD"},                 // a stray continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::utf8ToUtf16(c.input), c.expected) << ::testing::PrintToString(c.input);
    }
}

TEST(IllFormedTextTest, LoneSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string input;
        std::string expected;
    } cases[] = {
        {u"\xD83D", "\xEF\xBF\xBD"},   // high surrogate at the end
        {u"\xDE00x", "\xEF\xBF\xBDx"}, // low surrogate alone
        {u"\xD83D"
         u"A",
         "\xEF\xBF\xBD"
         "A"},                                                   // high surrogate before a letter
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // a pair in the wrong order
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"}, // a stray high surrogate before a pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::utf16ToUtf8(c.input), c.expected);
    }
}

// ASCII is the same in every narrow code page the add-on may meet, and empty text stays empty.
TEST(NarrowTextTest, AsciiAndEmptyTextPassUnchanged) {
    for (const std::string& text : {""s, "Vexa Sync 1.0 (C:\\Render) ~!@#$%^&*()_+{}|:<>?"s, "a\0b"s}) {
        const std::u16string wide(text.begin(), text.end());
        EXPECT_EQ(platform::utf16ToNarrow(wide), text);
        EXPECT_EQ(platform::narrowToUtf16(text), wide);
    }
}

} // namespace
