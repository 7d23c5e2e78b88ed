// The settings store: the file byte for byte, round trips, damaged files and folders that cannot be
// written. Every test points the user's roaming folder (XDG_CONFIG_HOME) at a temporary folder.

#include "mesh_test_support.hpp"
#include "util/setting_mgr.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace mesh_test {
namespace {

// Calls the SettingMgr functions against a throwaway home folder and checks the outcome from
// several sides: the value returned, the bytes on disk and the records logged. A test body either
// plants a file by hand or stores a value through setTextureFolder, then reads it through
// getTextureFolder. A read of missing or unusable content is expected to give the default folder,
// while a failed write returns false and leaves what stood there. The round-trip suite reuses the
// same fixture with one value per case. This string, newline included, is the first line expected
// in a written file.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

class SettingsStore : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not the order listed here, so home must
    // stay declared before environment, whose value is taken from home's path.
    SettingsStore() : home("settings"), environment("XDG_CONFIG_HOME", home.path().string()) {}

    // Spelled out by hand instead of asking SettingMgr, so a changed folder or file name in the
    // setting code fails the tests instead of being followed silently.
    std::filesystem::path settingsFile() const {
        return home.path() / "VexaC" / "vexac_archicad_settings.xml";
    }
    std::string defaultFolder() const { return (home.path() / "VexaC" / "vexa_pics").string(); }

    // Bypasses setTextureFolder so that a test can plant content the setter would not write. The
    // folder is made first because a fresh home has none; making it again in a loop is harmless.
    void writeSettings(const std::string& content) {
        std::filesystem::create_directories(settingsFile().parent_path());
        writeFile(settingsFile(), content);
    }

    TempFolder home;
    ScopedEnvironment environment;
    LogCapture log;
};

TEST_F(SettingsStore, PathsUnderTheRoamingFolder) {
    // The roaming folder itself is returned, without the VexaC part that the two paths below add.
    EXPECT_EQ(SettingMgr::getAppDataFolder(), home.path());
    EXPECT_EQ(SettingMgr::getSettingFilePath(), settingsFile());
    EXPECT_EQ(SettingMgr::getDefaultTextureFolder(), defaultFolder());
}

TEST_F(SettingsStore, NoFileGivesTheDefaultQuietly) {
    EXPECT_EQ(SettingMgr::getTextureFolder(), defaultFolder());
    // A missing file is the normal first-run state, so it leaves no log record; a file that exists
    // but holds no usable setting logs an error in the tests below.
    EXPECT_TRUE(log.records().empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "VexaC")); // reading creates nothing
}

struct RoundTripCase {
    // Becomes the end of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    std::string label;
    std::string value;
    std::string secondLine; // the file's second line
};

class SettingsRoundTrip : public SettingsStore, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsRoundTrip, FileIsExactlyTwoLinesAndReadsBack) {
    const RoundTripCase& c = GetParam();

    ASSERT_TRUE(SettingMgr::setTextureFolder(c.value));

    // The comparison covers the whole file, so it also proves that nothing, not even a newline,
    // follows the closing Settings tag.
    EXPECT_EQ(readFile(settingsFile()), declaration + c.secondLine);
    EXPECT_EQ(SettingMgr::getTextureFolder(), c.value);
    EXPECT_TRUE(log.records().empty());
    // Only the settings file is left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settingsFile().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Covers the five characters that XML escapes, bytes outside ASCII that pass through unchanged,
// and blanks. For a value of three spaces only the first is written as a reference and two stay
// plain; once other text is present, as in "  /home/u/tex  ", all spaces stay plain. In the
// NonAscii literals a hex escape ends at the first character that is no hex digit, so a letter
// from a to f placed straight after one would be swallowed.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsRoundTrip,
    ::testing::Values(
        RoundTripCase{"Plain", "C:\\T",
                      "<Settings><TextureFolder><Custom>C:\\T</Custom></TextureFolder></Settings>"},
        RoundTripCase{
            "Ampersand", "C:\\Tex & Maps",
            "<Settings><TextureFolder><Custom>C:\\Tex &amp; Maps</Custom></TextureFolder></Settings>"},
        RoundTripCase{"AllEscapes", "<a> \"b\" 'c'",
                      "<Settings><TextureFolder><Custom>&lt;a&gt; &quot;b&quot; &apos;c&apos;</Custom>"
                      "</TextureFolder></Settings>"},
        RoundTripCase{
            "NonAscii", "D:\\Texturen\\\xc3\x84rger \xe4\xb8\xad\xe6\x96\x87",
            "<Settings><TextureFolder><Custom>D:\\Texturen\\\xc3\x84rger \xe4\xb8\xad\xe6\x96\x87</Custom>"
            "</TextureFolder></Settings>"},
        RoundTripCase{"SpacesOnly", "   ",
                      "<Settings><TextureFolder><Custom>&#32;  </Custom></TextureFolder></Settings>"},
        RoundTripCase{"SurroundingSpacesKept", "  /home/u/tex  ",
                      "<Settings><TextureFolder><Custom>  /home/u/tex  </Custom></TextureFolder></Settings>"},
        RoundTripCase{"Empty", "", "<Settings><TextureFolder><Custom/></TextureFolder></Settings>"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.label; });

TEST_F(SettingsStore, WriteReplacesAnyOtherContent) {
    writeSettings(declaration + "<Settings><Other>1</Other><TextureFolder><Custom>old</Custom><Extra/>"
                                "</TextureFolder></Settings>\n<!-- trailing -->\n");
    EXPECT_EQ(SettingMgr::getTextureFolder(), "old"); // other elements are ignored

    // The setter writes a fresh document instead of editing the old one, so the Other and Extra
    // elements and the trailing comment are all gone afterwards.
    ASSERT_TRUE(SettingMgr::setTextureFolder("new"));

    EXPECT_EQ(readFile(settingsFile()),
              declaration + "<Settings><TextureFolder><Custom>new</Custom></TextureFolder></Settings>");
}

TEST_F(SettingsStore, ValueIsReadVerbatim) {
    // Line breaks and indentation between elements do not count, but the blanks inside Custom
    // belong to the value, so nothing may trim it.
    writeSettings(
        "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <TextureFolder>\r\n    <Custom> C:\\My Maps </Custom>"
        "\r\n  </TextureFolder>\r\n</Settings>\r\n");
    EXPECT_EQ(SettingMgr::getTextureFolder(), " C:\\My Maps ");

    writeSettings(declaration + "<Settings><TextureFolder><Custom></Custom></TextureFolder></Settings>");
    EXPECT_EQ(SettingMgr::getTextureFolder(), ""); // empty is a value, not a reason for the default
    EXPECT_TRUE(log.records().empty());
}

TEST_F(SettingsStore, MissingElementLogsAndGivesTheDefault) {
    // An empty file is well-formed enough for the parser: it just holds no setting.
    for (const std::string& content :
         {declaration + "<Settings><TextureFolder><Other>x</Other></TextureFolder></Settings>",
          declaration + "<TextureFolder><Custom>C:\\T</Custom></TextureFolder>", std::string()}) {
        writeSettings(content);
        // A new capture for each content, so the count of one below applies to this read alone.
        LogCapture attempt;

        EXPECT_EQ(SettingMgr::getTextureFolder(), defaultFolder()) << content;

        const std::vector<LogRecord> records = attempt.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, spdlog::level::err);
        EXPECT_EQ(records[0].function, "SettingMgr::getTextureFolder");
        EXPECT_EQ(records[0].message, "Unkown exception.");
    }
}

TEST_F(SettingsStore, GarbledFileLogsTheParserErrorAndIsRewrittenWhole) {
    // Three kinds of damage: a file cut off inside a closing tag, bytes that are not XML, and an
    // unknown entity. The plain literal is wrapped in std::string because a braced list in a
    // range-for needs a single element type.
    for (const std::string& garbled :
         {declaration + "<Settings><TextureFolder><Custom>C:\\T</Cus",
          std::string("\x89PNG\r\n\x1a\n binary junk"),
          declaration + "<Settings><TextureFolder><Custom>a &bogus; b</Custom>"}) {
        writeSettings(garbled);
        LogCapture attempt;

        EXPECT_EQ(SettingMgr::getTextureFolder(), defaultFolder());

        const std::vector<LogRecord> records = attempt.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, spdlog::level::err);
        EXPECT_EQ(records[0].function, "SettingMgr::getTextureFolder");
        // rfind with position 0 tests for a prefix only. What follows the bracket depends on the
        // kind of damage, so it is not compared.
        EXPECT_EQ(records[0].message.rfind("<unspecified file>(", 0), 0u) << records[0].message;
    }

    // The last garbled content is still on disk here, so this also shows that saving does not need
    // a readable old file.
    ASSERT_TRUE(SettingMgr::setTextureFolder("C:\\T"));
    EXPECT_EQ(readFile(settingsFile()),
              declaration + "<Settings><TextureFolder><Custom>C:\\T</Custom></TextureFolder></Settings>");
}

// A character reference to code point 0 ("&#0;", or "&#x;" with no digits) reads as a NUL: no folder
// can hold one, and the path would end there, naming another folder. The stored value is not used.
TEST_F(SettingsStore, ValueWithANulCharacterGivesTheDefault) {
    for (const std::string reference : {"&#0;", "&#x;", "&#x0;"}) {
        writeSettings(declaration + "<Settings><TextureFolder><Custom>C:\\Maps " + reference +
                      "rest</Custom></TextureFolder></Settings>");
        LogCapture attempt;

        EXPECT_EQ(SettingMgr::getTextureFolder(), defaultFolder()) << reference;

        const std::vector<LogRecord> records = attempt.records();
        ASSERT_EQ(records.size(), 1u) << reference;
        EXPECT_EQ(records[0].level, spdlog::level::err);
        EXPECT_EQ(records[0].message, "The texture folder in " + settingsFile().string() +
                                          " holds a NUL character; the default folder is used.");
    }
}

TEST_F(SettingsStore, ReplacesTheFileInOneStep) {
    ASSERT_TRUE(SettingMgr::setTextureFolder("first value, rather long"));
    // Must be opened before the second write. Opening does not yet read the content, so the bytes
    // read later show what became of the old file.
    std::ifstream earlier(settingsFile(), std::ios::binary); // a reader that opened the old file

    ASSERT_TRUE(SettingMgr::setTextureFolder("second"));

    // The old file was replaced, not truncated and rewritten: its reader still sees it whole.
    const std::string seen((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, declaration + "<Settings><TextureFolder><Custom>first value, rather long</Custom>"
                                  "</TextureFolder></Settings>");
    EXPECT_EQ(SettingMgr::getTextureFolder(), "second");
}

TEST_F(SettingsStore, FailedReplaceKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    // The settings file's name is taken by a folder: the new content cannot be put in its place.
    std::filesystem::create_directories(settingsFile() / "keep");

    EXPECT_FALSE(SettingMgr::setTextureFolder("C:\\T"));

    // The inner folder makes the blocking folder non-empty, so its survival shows that the setter
    // did not clear the name to make room.
    EXPECT_TRUE(std::filesystem::is_directory(settingsFile() / "keep"));
    // The blocking folder is the one entry allowed; a leftover temporary file beside it would make
    // the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settingsFile().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    const std::vector<LogRecord> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::err);
    EXPECT_EQ(records[0].function, "SettingMgr::setTextureFolder");
}

TEST_F(SettingsStore, FolderThatCannotBeMade) {
    // The roaming folder is a regular file, so "VexaC" cannot be made inside it (root ignores
    // permissions, but not that).
    const std::filesystem::path blocker = home.path() / "not-a-folder";
    writeFile(blocker, "x");
    // Overrides the fixture's value for this test. As a local it is destroyed before the fixture's
    // own environment member, the reverse of the order in which they were set.
    const ScopedEnvironment roaming("XDG_CONFIG_HOME", blocker.string());

    EXPECT_FALSE(SettingMgr::setTextureFolder("C:\\T"));
    EXPECT_EQ(SettingMgr::getTextureFolder(), (blocker / "VexaC" / "vexa_pics").string());
    // Neither the failed save nor the read logs here: the false result is the only sign that the
    // folder could not be made. The next test, with the obstacle one level deeper, does expect a
    // record.
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(readFile(blocker), "x");
}

TEST_F(SettingsStore, DataFolderNameTakenByAFileIsAWriteError) {
    writeFile(home.path() / "VexaC", "x");

    EXPECT_FALSE(SettingMgr::setTextureFolder("C:\\T"));

    const std::vector<LogRecord> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "SettingMgr::setTextureFolder");
    EXPECT_EQ(records[0].message, "<unspecified file>: write error");
    EXPECT_EQ(readFile(home.path() / "VexaC"), "x");
}

TEST_F(SettingsStore, MissingDataFolderIsCreated) {
    // Guards the premise: if the folder already existed, the check after the save would prove
    // nothing.
    ASSERT_FALSE(std::filesystem::exists(home.path() / "VexaC"));
    EXPECT_TRUE(SettingMgr::setTextureFolder("/srv/maps"));
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "VexaC"));
    EXPECT_EQ(SettingMgr::getTextureFolder(), "/srv/maps");
}

} // namespace
} // namespace mesh_test
