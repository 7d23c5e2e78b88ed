// The current user's registry, on every system: keys and REG_SZ values written, read back and missed,
// under a key of the test's own.

#include "platform_test_support.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

namespace registry = platform::registry;
using namespace std::string_literals;

// Checks the behaviour that the registry calls share on every system, so it uses only those calls
// and knows nothing of how the data is kept. A table of values runs through one parameterised test
// that writes, reads back and overwrites; the remaining tests cover missing entries, parent keys,
// case and the separation of values. Both fixtures hold a scratch object, and the keys the tests
// use come from its key function.
struct ValueCase {
    const char* name;
    std::u16string valueName;
    std::u16string written;
    std::u16string readBack;

    // Failures name the case, not its bytes.
    friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }
};

class RegistryValueTest : public ::testing::TestWithParam<ValueCase> {
protected:
    // GoogleTest builds a new fixture object for each case, so the cases that use the same value
    // name do not share this object.
    platform_test::ScratchRegistry scratch;
};

TEST_P(RegistryValueTest, ReadsBackWhatWasWritten) {
    const ValueCase& c = GetParam();
    // Neither this key nor its parents are created first: writeString has to do that itself.
    const std::u16string key = scratch.key(u"RIZODODEZUDAR\\common");
    ASSERT_TRUE(registry::writeString(key, c.valueName, c.written));
    EXPECT_EQ(registry::readString(key, c.valueName), c.readBack);
    // Overwritten in place.
    ASSERT_TRUE(registry::writeString(key, c.valueName, u"again"));
    // The new data differs in length from the old. After "true" it is longer; after the 15 code
    // units of ControlCharacters it is shorter, and no tail of the old text may remain.
    EXPECT_EQ(registry::readString(key, c.valueName), u"again");
}

// The name of each entry becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. EmptyData must read back as an empty string, which is not the
// same as a missing value. DefaultValue uses the empty value name, and U+1F600 takes two UTF-16
// code units. Only EmbeddedNul reads back something other than what was written.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryValueTest,
    ::testing::Values(ValueCase{"Ascii", u"first_visit", u"true", u"true"},
                      ValueCase{"NonAsciiData", u"first_visit", u"\u5EFA\u7B51 caf\u00E9 \U0001F600",
                                u"\u5EFA\u7B51 caf\u00E9 \U0001F600"},
                      ValueCase{"NonAsciiName", u"\u540D\u524D \u00E9t\u00E9", u"x", u"x"},
                      ValueCase{"EmptyData", u"first_visit", u"", u""},
                      ValueCase{"DefaultValue", u"", u"default", u"default"},
                      ValueCase{"ControlCharacters", u"100% name", u"line\r\nbreak\t%25",
                                u"line\r\nbreak\t%25"},
                      // REG_SZ text ends at its first NUL.
                      ValueCase{"EmbeddedNul", u"first_visit", u"before\0after"s, u"before"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

class RegistryTest : public ::testing::Test {
protected:
    platform_test::ScratchRegistry scratch;
};

TEST_F(RegistryTest, MissingKeysAndValuesReadAsNothing) {
    // Even the scratch key itself is absent until a test writes below it.
    EXPECT_FALSE(registry::keyExists(scratch.key()));
    EXPECT_EQ(registry::readString(scratch.key(), u"first_visit"), std::nullopt);
    EXPECT_EQ(registry::readString(scratch.key(u"a\\b"), u"first_visit"), std::nullopt);

    // With exactly one value present, each check below departs from it in one respect: the value
    // name, the key, or the depth of the path.
    ASSERT_TRUE(registry::writeString(scratch.key(u"a"), u"first_visit", u"true"));
    EXPECT_EQ(registry::readString(scratch.key(u"a"), u"other"), std::nullopt);
    // The empty name is a value of its own and must not fall back to another value of the key.
    EXPECT_EQ(registry::readString(scratch.key(u"a"), u""), std::nullopt) << "no default value was written";
    EXPECT_EQ(registry::readString(scratch.key(u"b"), u"first_visit"), std::nullopt) << "a sibling key";
    EXPECT_FALSE(registry::keyExists(scratch.key(u"a\\child")));
}

TEST_F(RegistryTest, CreatedKeysExistWithTheirParents) {
    const std::u16string key = scratch.key(u"RIZODODEZUDAR\\Archicad\\\u5EFA\u7B51");
    ASSERT_TRUE(registry::createKey(key));
    EXPECT_TRUE(registry::keyExists(key));
    EXPECT_TRUE(registry::keyExists(scratch.key(u"RIZODODEZUDAR\\Archicad")));
    // Parents are created all the way up, including the scratch key at the top.
    EXPECT_TRUE(registry::keyExists(scratch.key()));
    EXPECT_EQ(registry::readString(key, u"first_visit"), std::nullopt) << "a new key holds no values";
    // Creating it again is no error and keeps what it holds.
    ASSERT_TRUE(registry::writeString(key, u"first_visit", u"true"));
    // The value is written between the two createKey calls, so a call that replaced the key with a
    // new one would lose it.
    ASSERT_TRUE(registry::createKey(key));
    EXPECT_EQ(registry::readString(key, u"first_visit"), u"true");
}

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreCase) {
    ASSERT_TRUE(registry::writeString(scratch.key(u"RIZODODEZUDAR\\common"), u"first_visit", u"true"));
    EXPECT_TRUE(registry::keyExists(scratch.key(u"rizododezudar\\COMMON")));
    EXPECT_EQ(registry::readString(scratch.key(u"Rizododezudar\\Common"), u"FIRST_VISIT"), u"true");
    // One value, whichever spelling writes it.
    ASSERT_TRUE(registry::writeString(scratch.key(u"rizododezudar\\common"), u"First_Visit", u"false"));
    // Read in the first spelling on purpose: had the other spelling made a second value, this
    // would still give "true".
    EXPECT_EQ(registry::readString(scratch.key(u"RIZODODEZUDAR\\common"), u"first_visit"), u"false");
}

TEST_F(RegistryTest, ValuesOfOneKeyAreKeptApart) {
    const std::u16string key = scratch.key(u"common");
    ASSERT_TRUE(registry::writeString(key, u"first_visit", u"1"));
    ASSERT_TRUE(registry::writeString(key, u"second", u"2"));
    ASSERT_TRUE(registry::writeString(scratch.key(u"other"), u"first_visit", u"3"));
    // All reads follow all three writes, so a write that replaced the key's other values, or
    // touched the same name in the sibling key, would show here.
    EXPECT_EQ(registry::readString(key, u"first_visit"), u"1");
    EXPECT_EQ(registry::readString(key, u"second"), u"2");
    EXPECT_EQ(registry::readString(scratch.key(u"other"), u"first_visit"), u"3");
}

} // namespace
