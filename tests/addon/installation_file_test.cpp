// "installation.cfg", the renderer's installation folder: the first line read in UTF-8 without its
// line end (LF or CRLF), over-long folders refused and never cut short, written whole or not at all.

#include "DirectLinker/installation_file.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The content is written to the file byte for byte, and expected is the folder in UTF-16. The name
// becomes the suffix of the test's name, where gtest accepts letters, digits and underscores.
struct ReadCase {
    const char* name;
    std::string content;
    std::u16string expected;
};

class InstallationFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(InstallationFileRead, TakesTheFirstLineInUtf8) {
    test_support::TempFolder folder("installation");
    const fs::path file = folder.path() / "VexaC" / "installation.cfg";
    test_support::writeFile(file, GetParam().content);
    // The comparison needs an optional that holds a value: for an empty or over-long line that is
    // an empty string, not nullopt.
    EXPECT_EQ(renderlink::readInstallationFolder(file), std::optional<std::u16string>(GetParam().expected));
}

// The limit is 259 UTF-16 units without the line end, so 259 letters plus CRLF still pass and 260
// do not. In the utf8 case the last character takes four bytes in the file and two units in the
// result.
INSTANTIATE_TEST_SUITE_P(
    Contents, InstallationFileRead,
    ::testing::Values(
        ReadCase{"bare", "/opt/Vexa Render", u"/opt/Vexa Render"},
        ReadCase{"lineFeed", "/opt/Vexa Render\nsecond line", u"/opt/Vexa Render"},
        ReadCase{"crlf", "C:\\Program Files\\Vexa Render\r\nsecond line\r\n",
                 u"C:\\Program Files\\Vexa Render"},
        ReadCase{"utf8", "/opt/Vexa Rend\xC3\xA9r/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8C\x87\r\n",
                 u"/opt/Vexa Rend\u00E9r/\u65E5\u672C/\U0001F307"},
        ReadCase{"empty", "", u""},
        ReadCase{"longestAllowed", std::string(259, 'a') + "\r\n", std::u16string(259, u'a')},
        ReadCase{"overLong", std::string(260, 'a'), u""},
        // 130 characters outside the basic plane are 260 UTF-16 units: too long, although 130 characters.
        ReadCase{"overLongInUtf16Units",
                 [] {
                     std::string text;
                     // The string constructor repeats a single char, so the four-byte character is
                     // appended in a loop: 130 times 4 gives 520 bytes.
                     for (int i = 0; i < 130; ++i) {
                         text += "\xF0\x9F\x8C\x87";
                     }
                     return text;
                 }(),
                 u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallationFile, AMissingFileIsCreatedEmptyWithItsFolder) {
    test_support::TempFolder folder("installation_missing");
    const fs::path file = folder.path() / "VexaC" / "installation.cfg";
    // Reading has a side effect here: the missing file counts as an empty folder name and is
    // created on the way.
    EXPECT_EQ(renderlink::readInstallationFolder(file), std::optional<std::u16string>(u""));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(InstallationFile, WritesWholeUtf8AndRefusesWhatItCannotHoldWhole) {
    test_support::TempFolder folder("installation_write");
    const fs::path file = folder.path() / "installation.cfg";
    const std::u16string unicode = u"/opt/Vexa Rend\u00E9r/\u65E5\u672C";
    ASSERT_TRUE(renderlink::writeInstallationFolder(file, unicode));
    // The file holds the bare UTF-8 text, with no byte order mark and no line end.
    EXPECT_EQ(test_support::readFile(file), "/opt/Vexa Rend\xC3\xA9r/\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(renderlink::readInstallationFolder(file), std::optional<std::u16string>(unicode));

    EXPECT_FALSE(renderlink::writeInstallationFolder(file, std::u16string(260, u'a')));
    // A refused write leaves the earlier content as it was.
    EXPECT_EQ(renderlink::readInstallationFolder(file), std::optional<std::u16string>(unicode));
    EXPECT_FALSE(fs::exists(folder.path() / "installation.cfg.tmp"));
}

} // namespace
