// Windows only: value types. The POSIX store holds text alone; the Windows hive holds every type, and
// only REG_SZ values are read.

#include "platform_test_support.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Writes a value of any type with the raw Win32 call.
void setRawValue(const std::u16string& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    // On Windows wchar_t and char16_t are both 16-bit UTF-16 units, so copying unit by unit keeps
    // the key name intact.
    const std::wstring path(key.begin(), key.end());
    HKEY opened = nullptr;
    // Opens the key if it exists and creates it otherwise. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    // The size counts bytes and the data is stored exactly as given, which lets callers write text
    // with a missing or repeated NUL.
    EXPECT_EQ(RegSetValueExW(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(opened);
}

TEST(Win32RegistryTest, OnlyTextValuesAreRead) {
    platform_test::ScratchRegistry scratch;
    const DWORD number = 1;
    setRawValue(scratch.key(), L"dword", REG_DWORD, &number, sizeof number);
    const wchar_t expandable[] = L"%APPDATA%";
    setRawValue(scratch.key(), L"expand", REG_EXPAND_SZ, expandable, sizeof expandable);
    // With the literal's own NUL this is five characters, a, NUL, b, NUL, NUL: two strings and the
    // empty one that ends the list.
    const wchar_t several[] = L"a\0b\0";
    setRawValue(scratch.key(), L"multi", REG_MULTI_SZ, several, sizeof several);

    EXPECT_EQ(platform::registry::readString(scratch.key(), u"dword"), std::nullopt);
    EXPECT_EQ(platform::registry::readString(scratch.key(), u"expand"), std::nullopt);
    EXPECT_EQ(platform::registry::readString(scratch.key(), u"multi"), std::nullopt);
}

// Other programs may store REG_SZ text without its terminating NUL, or with several.
TEST(Win32RegistryTest, TextEndsAtItsFirstNulOrItsEnd) {
    platform_test::ScratchRegistry scratch;
    // A braced list gets no implicit NUL, so exactly four characters (8 bytes) are stored.
    const wchar_t unterminated[] = {L't', L'r', L'u', L'e'};
    setRawValue(scratch.key(), L"bare", REG_SZ, unterminated, sizeof unterminated);
    // Seven characters are stored, four of them NULs; the text read back must have length 3, since
    // a u16string comparison counts embedded NULs.
    const wchar_t padded[] = L"yes\0\0\0";
    setRawValue(scratch.key(), L"padded", REG_SZ, padded, sizeof padded);

    EXPECT_EQ(platform::registry::readString(scratch.key(), u"bare"), u"true");
    EXPECT_EQ(platform::registry::readString(scratch.key(), u"padded"), u"yes");
}

TEST(Win32RegistryTest, WrittenTextIsRegSzWithItsNul) {
    platform_test::ScratchRegistry scratch;
    ASSERT_TRUE(platform::registry::writeString(scratch.key(), u"first_visit", u"\u5EFA\u7B51"));
    const std::u16string key = scratch.key();
    const std::wstring path(key.begin(), key.end());
    DWORD type = 0;
    wchar_t data[8] = {};
    // In bytes, not characters: the buffer's 16 going in, the value's size coming out.
    DWORD size = sizeof data;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"first_visit", RRF_RT_ANY, &type, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Two characters and the NUL, 6 bytes.
    EXPECT_EQ(size, 3 * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(data), L"\u5EFA\u7B51");
}

} // namespace
