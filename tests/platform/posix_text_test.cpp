// The narrow text on POSIX: the current locale's character set, through iconv when it is not UTF-8.

#include "platform_test_support.hpp"
#include "support/TempFolder.hpp"
#include "util/platform.hpp"
#include "util/platform_posix_text.hpp"

#include <clocale>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
using test_support::TempFolder;

// Text and its UTF-8 form, which is the narrow text in the C locale.
struct WellFormedCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

const WellFormedCase wellFormed[] = {
    {"Empty", "", u""},
    {"Ascii", "Vexa Sync 1.0 (C:\\Render)", u"Vexa Sync 1.0 (C:\\Render)"},
    {"Accented", "caf\xC3\xA9", u"caf\u00E9"},
    {"Cjk", "\xE5\xBB\xBA\xE7\xAD\x91", u"\u5EFA\u7B51"},
    {"EmojiSurrogatePair", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
};

// A process that never sets a locale runs in the C locale: its narrow text is UTF-8.
TEST(NarrowTextTest, CLocaleMeansUtf8) {
    ASSERT_TRUE(platform::posix::isUtf8Codeset(platform::posix::currentCodeset()))
        << platform::posix::currentCodeset();
    for (const WellFormedCase& c : wellFormed) {
        EXPECT_EQ(platform::utf16ToNarrow(c.utf16), c.utf8) << c.name;
        EXPECT_EQ(platform::narrowToUtf16(c.utf8), c.utf16) << c.name;
    }
    EXPECT_EQ(platform::narrowToUtf16("a\xFF"), u"a\uFFFD");
}

TEST(NarrowTextTest, RecognisesUtf8CodesetNames) {
    for (const char* name : {"UTF-8", "utf8", "ANSI_X3.4-1968", "ASCII", ""}) {
        EXPECT_TRUE(platform::posix::isUtf8Codeset(name)) << name;
    }
    for (const char* name : {"ISO-8859-1", "GB18030", "CP1252", "UTF-16"}) {
        EXPECT_FALSE(platform::posix::isUtf8Codeset(name)) << name;
    }
}

struct CodesetCase {
    const char* codeset;
    std::u16string text;
    std::string encoded;
};

TEST(NarrowTextTest, ConvertsThroughOtherCodesets) {
    const CodesetCase cases[] = {
        {"ISO-8859-1", u"caf\u00E9 \u00D7 2", "caf\xE9 \xD7 2"},
        {"CP1252", u"\u20AC 5", "\x80 5"},
        {"GBK", u"\u5EFA\u7B51", "\xBD\xA8\xD6\xFE"},
        {"SHIFT_JIS", u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        // A stateful set: the converter must return to ASCII at the end.
        {"ISO-2022-JP", u"a\u65E5b", "a\x1B$BF|\x1B(Bb"},
        {"ISO-2022-JP", u"\u65E5", "\x1B$BF|\x1B(B"},
    };
    for (const CodesetCase& c : cases) {
        EXPECT_EQ(platform::posix::utf16ToCodeset(c.text, c.codeset), c.encoded) << c.codeset;
        EXPECT_EQ(platform::posix::codesetToUtf16(c.encoded, c.codeset), c.text) << c.codeset;
    }
}

TEST(NarrowTextTest, ReplacesWhatACodesetCannotHold) {
    // Characters outside the set, and lone surrogates, become '?'.
    EXPECT_EQ(platform::posix::utf16ToCodeset(u"\u20AC1 \u5EFA\xD83D!", "ISO-8859-1"), "?1 ?"
                                                                                       "?!");
    EXPECT_EQ(platform::posix::utf16ToCodeset(u"\U0001F600", "GBK"), "?");
    EXPECT_EQ(platform::posix::utf16ToCodeset(u"\u65E5\u00E9", "ISO-2022-JP"), "\x1B$BF|\x1B(B?");
    // Bytes that are no character of the set become U+FFFD.
    EXPECT_EQ(platform::posix::codesetToUtf16("a\x81"
                                              "b",
                                              "CP1252"),
              u"a\uFFFDb");
    EXPECT_EQ(platform::posix::codesetToUtf16("a\x93", "SHIFT_JIS"), u"a\uFFFD"); // cut off
    // An unknown set is treated as UTF-8.
    EXPECT_EQ(platform::posix::utf16ToCodeset(u"\u00E9", "VEXA-NO-SUCH-CODESET"), "\xC3\xA9");
    EXPECT_EQ(platform::posix::codesetToUtf16("\xC3\xA9", "VEXA-NO-SUCH-CODESET"), u"\u00E9");
}

// The narrow conversions follow the calling thread's locale: a Latin-1 locale built for the test. The
// locale is used in a child process, as loading a locale from LOCPATH keeps an allocation for the
// rest of the process.
TEST(NarrowTextTest, FollowsTheCurrentLocale) {
    TempFolder locales;
    const std::string command =
        "localedef -i fr_FR -f ISO-8859-1 '" + (locales / "fr_FR.ISO-8859-1").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "localedef could not build a Latin-1 locale";
    }
    platform_test::ScopedEnvironment environment;
    environment.set("LOCPATH", locales.path().string());

    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(results[0]);
        const locale_t latin1 = newlocale(LC_ALL_MASK, "fr_FR.ISO-8859-1", nullptr);
        if (latin1 == nullptr) {
            _exit(1);
        }
        uselocale(latin1);
        // The narrow text as it is, then the wide text as UTF-8.
        const std::string report = platform::utf16ToNarrow(u"caf\u00E9 \u20AC") + "|" +
                                   platform::utf16ToUtf8(platform::narrowToUtf16("\xE9t\xE9"));
        const bool written =
            write(results[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(written ? 0 : 1);
    }
    close(results[1]);
    std::string report;
    char buffer[256];
    for (ssize_t count; (count = read(results[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(count));
    }
    close(results[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not use the locale";
    EXPECT_EQ(report, "caf\xE9 ?|\xC3\xA9t\xC3\xA9");
}

} // namespace
