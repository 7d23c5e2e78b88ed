// Replacing a file in one step (the settings file's replace), on every system.

#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using test_support::readFile;
using test_support::writeFile;

std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

struct ReplaceCase {
    const char* name;
    std::optional<std::string> before; // the target's content; nullopt: no target yet
    std::string replacement;

    // Failures name the case, not its bytes.
    friend void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }
};

class ReplaceFileTest : public ::testing::TestWithParam<ReplaceCase> {
protected:
    test_support::TempFolder folder;
    std::filesystem::path target = folder / "vexac_archicad_settings.xml";
    std::filesystem::path replacement = folder / "vexac_archicad_settings.xml.0123.tmp";
};

TEST_P(ReplaceFileTest, TheReplacementTakesTheTargetsName) {
    const ReplaceCase& c = GetParam();
    if (c.before) {
        writeFile(target, *c.before);
    }
    writeFile(replacement, c.replacement);

    EXPECT_EQ(platform::replaceFile(replacement, target), std::error_code{});
    EXPECT_EQ(readFile(target), c.replacement);
    EXPECT_FALSE(std::filesystem::exists(replacement));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceFileTest,
                         ::testing::Values(ReplaceCase{"NoTargetYet", std::nullopt, "<Settings/>"},
                                           ReplaceCase{"LongerByShorter", std::string(5000, 'o'), "new"},
                                           ReplaceCase{"ShorterByLonger", "old", std::string(5000, 'n')},
                                           ReplaceCase{"EmptyReplacement", "old", ""},
                                           ReplaceCase{"NonAsciiContent", "old", "\xE5\xBB\xBA\xE7\xAD\x91"}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST_F(ReplaceFileTest, NonAsciiFileNames) {
    const std::filesystem::path named = folder.path() / std::filesystem::path(u8"\u8BBE\u7F6E caf\u00E9.xml");
    const std::filesystem::path temporary = folder.path() / std::filesystem::path(u8"\u8BBE\u7F6E.tmp");
    writeFile(named, "old");
    writeFile(temporary, "new");
    EXPECT_EQ(platform::replaceFile(temporary, named), std::error_code{});
    EXPECT_EQ(readFile(named), "new");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(ReplaceFileTest, AMissingReplacementLeavesTheTargetAlone) {
    writeFile(target, "old");
    EXPECT_TRUE(platform::replaceFile(replacement, target));
    EXPECT_EQ(readFile(target), "old");
}

// A folder by the target's name cannot be replaced: the failure is reported, and both stay.
TEST_F(ReplaceFileTest, AFolderInTheWayIsReportedAndKept) {
    std::filesystem::create_directories(target / "keep");
    writeFile(replacement, "new");
    EXPECT_TRUE(platform::replaceFile(replacement, target));
    EXPECT_TRUE(std::filesystem::is_directory(target / "keep"));
    EXPECT_EQ(readFile(replacement), "new");
}

// A reader that opened the old file before the replace still reads the old file whole.
TEST_F(ReplaceFileTest, AnEarlierReaderKeepsTheOldFile) {
    writeFile(target, "old content, read by someone");
    writeFile(replacement, "new");
#ifdef _WIN32
    // Windows readers that allow the file to be replaced under them share it for deletion.
    const std::wstring name = target.wstring();
    const HANDLE reader =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::replaceFile(replacement, target), std::error_code{});
    char buffer[64] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    CloseHandle(reader);
    const std::string seen(buffer, read);
#else
    std::ifstream reader(target, std::ios::binary);
    EXPECT_EQ(platform::replaceFile(replacement, target), std::error_code{});
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
#endif
    EXPECT_EQ(seen, "old content, read by someone");
    EXPECT_EQ(readFile(target), "new");
}

} // namespace
