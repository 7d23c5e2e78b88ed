// File names compared without regard to case, on every system: two names that differ only by the case
// of a letter, ASCII or not, fold to the same text; different letters never do.

#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct SameNameCase {
    const char* name;
    std::u16string one;
    std::u16string other;

    // Failures name the case, not its bytes.
    friend void PrintTo(const SameNameCase& c, std::ostream* out) { *out << c.name; }
};

class SameFileNameTest : public ::testing::TestWithParam<SameNameCase> {};

TEST_P(SameFileNameTest, FoldsToTheSameText) {
    const SameNameCase& c = GetParam();
    EXPECT_EQ(platform::foldFileNameCase(c.one), platform::foldFileNameCase(c.other));
    EXPECT_EQ(platform::foldFileNameCase(c.one).size(), c.one.size()) << "unit for unit";
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFileNameTest,
    ::testing::Values(
        SameNameCase{"Ascii", u"Wood_Floor.PNG", u"wood_floor.png"},
        SameNameCase{"Latin1", u"\u00C4pfel \u00C9t\u00E9.png", u"\u00E4pfel \u00E9T\u00C9.png"},
        SameNameCase{"LatinExtended", u"\u0141\u00F3d\u017A \u0178", u"\u0142\u00D3D\u0179 \u00FF"},
        SameNameCase{"Greek", u"\u03A9\u03BC\u03B5\u03B3\u03B1", u"\u03C9\u039C\u0395\u0393\u0391"},
        SameNameCase{"Cyrillic", u"\u0416\u0435\u043B\u0435\u0437\u043E",
                     u"\u0436\u0415\u041B\u0415\u0417\u041E"},
        SameNameCase{"FullWidthLatin", u"\uFF21\uFF22", u"\uFF41\uFF42"},
        SameNameCase{"CjkHasNoCase", u"\u5EFA\u7B51.png", u"\u5EFA\u7B51.png"},
        SameNameCase{"Empty", u"", u""}),
    [](const ::testing::TestParamInfo<SameNameCase>& info) { return info.param.name; });

TEST(FileNameCaseTest, DifferentLettersStayDifferent) {
    const std::u16string pairs[][2] = {
        {u"wood.png", u"wood_.png"},
        {u"\u00E4.png", u"a.png"},              // a letter with and without its mark
        {u"\u0436.png", u"\u0437.png"},         // two Cyrillic letters
        {u"\u5EFA.png", u"\u7B51.png"},         // two CJK characters
        {u"\U0001F600.png", u"\U0001F601.png"}, // two characters beyond the BMP
        {u"\xD83D.png", u"\xD83E.png"},         // lone surrogates are kept as they are
    };
    for (const auto& pair : pairs) {
        EXPECT_NE(platform::foldFileNameCase(pair[0]), platform::foldFileNameCase(pair[1]))
            << ::testing::PrintToString(pair[0]);
    }
}

TEST(FileNameCaseTest, SurrogatesAndSeparatorsPassUnchanged) {
    const std::u16string text = u"C:\\Maps/\U0001F600\xDC00.png";
    const std::u16string folded = platform::foldFileNameCase(text);
    ASSERT_EQ(folded.size(), text.size());
    EXPECT_EQ(folded.substr(0, 8), platform::foldFileNameCase(u"c:\\maps/"));
    EXPECT_EQ(folded.substr(8, 3), u"\U0001F600\xDC00");
}

} // namespace
