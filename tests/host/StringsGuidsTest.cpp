// The host's strings, GUIDs (both forms), file locations and the file type registry.

#include "FTM.hpp"
#include "GSRoot.hpp"
#include "HostAPI.hpp"
#include "IO.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One text in both encodings. In validCases each field converts into the other; in
// invalidUtf8Cases utf16 is only what decoding utf8 must give. The string types carry their
// length, so nulInside keeps its NUL.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Valid text converts both ways unchanged.
const Utf8Case validCases[] = {
    {"empty", "", u""},
    {"ascii", "Sync Once", u"Sync Once"},
    {"latin", "D:\\Texturen B\xC3\xA4ume", u"D:\\Texturen B\u00E4ume"},
    {"cjk", "\xE5\x90\x8C\xE6\xAD\xA5", u"\u540C\u6B65"},
    {"surrogatePair", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
    {"highestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"nulInside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(UniStringTest, ValidTextRoundTrips) {
    for (const auto& c : validCases) {
        SCOPED_TRACE(c.name);
        const GS::UniString fromUtf8(c.utf8);
        EXPECT_EQ(fromUtf8.ToU16String(), c.utf16);
        EXPECT_EQ(GS::UniString(c.utf16).ToUtf8(), c.utf8);
        // Length counts UTF-16 units, not bytes or characters: surrogatePair is 5 bytes and 2
        // characters but must report 3.
        EXPECT_EQ(fromUtf8.GetLength(), c.utf16.size());
    }
}

// Broken UTF-8 never throws: each maximal invalid piece becomes one U+FFFD.
const Utf8Case invalidUtf8Cases[] = {
    {"strayContinuation", "a\x80z", u"a\uFFFDz"},
    {"invalidLead", "\xFF", u"\uFFFD"},
    {"truncatedAtEnd", "x\xE6\x97", u"x\uFFFD"},
    {"truncatedBeforeAscii", "\xE6\x97z", u"\uFFFDz"},
    {"overlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"aboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
};

// The number of replacements depends on where a sequence stops being possible. E6 97 is a proper
// start of a three-byte character and gives one U+FFFD, while in E0 80 AF the 80 may not follow
// E0, so the three bytes are replaced one by one.
TEST(UniStringTest, InvalidUtf8IsReplaced) {
    for (const auto& c : invalidUtf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GS::UniString(c.utf8).ToU16String(), c.utf16);
    }
}

// The opposite direction: UTF-8 cannot hold a lone surrogate, so each becomes EF BF BD, the bytes
// of U+FFFD. The inputs use hexadecimal escapes because a universal character name may not be a
// surrogate.
TEST(UniStringTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"a\xD800", "a\xEF\xBF\xBD"},
        {u"\xDC00z", "\xEF\xBF\xBDz"},
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // the wrong order is no pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GS::UniString(c.utf16).ToUtf8(), c.utf8);
    }
}

TEST(UniStringTest, NullPointersGiveEmptyStringsAndAppendConcatenates) {
    // The casts choose between the narrow and the UTF-16 overload, which a bare nullptr could not
    // do.
    EXPECT_TRUE(GS::UniString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(GS::UniString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    GS::UniString s("Vexa");
    s += GS::UniString(" \xE5\x90\x8C");
    EXPECT_EQ(s.ToU16String(), u"Vexa \u540C");
    EXPECT_EQ((GS::UniString("a") + GS::UniString("b")).ToUtf8(), "ab");
}

TEST(GuidTest, ParsesAndPrintsUpperCaseText) {
    // Parsing reports failure through a null GUID, not an exception. Braces are accepted only as a
    // pair and letters in either case, but the printed text keeps neither braces nor lower case.
    const struct {
        const char* text;
        const char* expected; // "" = null GUID
    } cases[] = {
        {"B69AED05-3C9F-5246-8598-3C5A4013FD45", "B69AED05-3C9F-5246-8598-3C5A4013FD45"},
        {"b69aed05-3c9f-5246-8598-3c5a4013fd45", "B69AED05-3C9F-5246-8598-3C5A4013FD45"},
        {"{B69AED05-3C9F-5246-8598-3C5A4013FD45}", "B69AED05-3C9F-5246-8598-3C5A4013FD45"},
        {"B69AED05-3C9F-5246-8598-3C5A4013FD4", ""},   // short
        {"B69AED05-3C9F-5246-8598-3C5A4013FD456", ""}, // long
        {"B69AED05+3C9F-5246-8598-3C5A4013FD45", ""},  // separator
        {"B69AED05-3C9F-5246-8598-3C5A4013FDG5", ""},  // not hexadecimal
        {"{B69AED05-3C9F-5246-8598-3C5A4013FD45", ""}, // one brace
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GS::Guid guid{std::string_view(c.text)};
        if (*c.expected == '\0') {
            EXPECT_TRUE(guid.IsNull());
        } else {
            EXPECT_FALSE(guid.IsNull());
            EXPECT_EQ(guid.ConvertToString(), c.expected);
            EXPECT_EQ(guid.ToUniString().ToUtf8(), c.expected);
        }
    }
    // The null GUID still prints as 36 characters, so a failed parse shows in IsNull, not in an
    // empty text.
    EXPECT_EQ(GS::Guid().ConvertToString(), "00000000-0000-0000-0000-000000000000");
}

// All 16 bytes differ, so a swapped byte or field would change the text. The two clock_seq bytes
// F0 and 0E print together as the fourth group, F00E.
TEST(GuidTest, ApiGuidFieldsMapToTheTextInOrder) {
    API_Guid api;
    api.time_low = 0x01234567;
    api.time_mid = 0x89AB;
    api.time_hi_and_version = 0xCDEF;
    api.clock_seq_hi_and_reserved = 0xF0;
    api.clock_seq_low = 0x0E;
    const std::uint8_t node[6] = {0xD1, 0xC2, 0xB3, 0xA4, 0x95, 0x86};
    std::copy(std::begin(node), std::end(node), api.node);

    const GS::Guid guid = APIGuid2GSGuid(api);
    EXPECT_EQ(guid.ConvertToString(), "01234567-89AB-CDEF-F00E-D1C2B3A49586");
    EXPECT_EQ(GSGuid2APIGuid(guid), api);

    // Starting from text checks the fields themselves, since a mistake made in both conversions
    // would cancel out in the round trip above. The group 8598 splits into the single bytes 85 and
    // 98.
    const GS::Guid parsed(std::string_view("B69AED05-3C9F-5246-8598-3C5A4013FD45"));
    const API_Guid back = GSGuid2APIGuid(parsed);
    EXPECT_EQ(back.time_low, 0xB69AED05u);
    EXPECT_EQ(back.time_mid, 0x3C9F);
    EXPECT_EQ(back.time_hi_and_version, 0x5246);
    EXPECT_EQ(back.clock_seq_hi_and_reserved, 0x85);
    EXPECT_EQ(back.clock_seq_low, 0x98);
    EXPECT_EQ(back.node[5], 0x45);
    EXPECT_EQ(APIGuid2GSGuid(back), parsed);
    EXPECT_TRUE(APIGuid2GSGuid(APINULLGuid).IsNull());
}

TEST(LocationTest, PathsUrlsAndLastNames) {
    // A trailing slash stays in the path and the URL but is skipped for the last name. Spaces and
    // non-ASCII letters enter the URL unescaped. A relative path only gets the scheme and two
    // slashes in front; the third slash of an absolute one is its own.
    const struct {
        const char* text;
        const char* path; // nullptr: ToPath fails
        const char* url;
        const char* lastName;
    } cases[] = {
        {"/home/ann/Tower.pln", "/home/ann/Tower.pln", "file:///home/ann/Tower.pln", "Tower.pln"},
        {"/home/ann/Texturen B\xC3\xA4ume/", "/home/ann/Texturen B\xC3\xA4ume/",
         "file:///home/ann/Texturen B\xC3\xA4ume/", "Texturen B\xC3\xA4ume"},
        {"file:///srv/a.vxa", "/srv/a.vxa", "file:///srv/a.vxa", "a.vxa"},
        {"teamwork://server:22/Projects/Tower", nullptr, "teamwork://server:22/Projects/Tower", "Tower"},
        {"Tower.pln", "Tower.pln", "file://Tower.pln", "Tower.pln"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const IO::Location location{GS::UniString(c.text)};
        // The preset text shows that a failing ToPath leaves the output alone; a teamwork address
        // has no path but still yields its URL and last name.
        GS::UniString path("unchanged");
        if (c.path == nullptr) {
            EXPECT_NE(location.ToPath(&path), NoError);
            EXPECT_EQ(path.ToUtf8(), "unchanged");
        } else {
            EXPECT_EQ(location.ToPath(&path), NoError);
            EXPECT_EQ(path.ToUtf8(), c.path);
        }
        GS::UniString url;
        EXPECT_EQ(location.ToURL(&url), NoError);
        EXPECT_EQ(url.ToUtf8(), c.url);
        IO::Name name;
        EXPECT_EQ(location.GetLastLocalName(&name), NoError);
        EXPECT_EQ(name.ToString().ToUtf8(), c.lastName);
    }
}

TEST(LocationTest, FileSystemPathsKeepNonAsciiNames) {
    const std::filesystem::path path = std::filesystem::path(u8"/tmp/B\u00E4ume/\u540C\u6B65.png");
    const IO::Location location(path);
    EXPECT_EQ(location.ToFsPath(), path);
    GS::UniString text;
    ASSERT_EQ(location.ToPath(&text), NoError);
    EXPECT_EQ(text.ToU16String(), u"/tmp/B\u00E4ume/\u540C\u6B65.png");
    IO::Name name;
    // An empty location has no last name, which is an error rather than an empty result.
    EXPECT_NE(IO::Location().GetLastLocalName(&name), NoError);
}

TEST(FileTypeManagerTest, PngIsKnownFromTheStartAndTypesAreFoundByExtensionThenMime) {
    const FTM::TypeID png = FTM::FileTypeManager::SearchForMime("image/png");
    ASSERT_TRUE(png.IsValid());
    FTM::FileType type;
    ASSERT_TRUE(FTM::FileTypeManager::GetType(png, &type));
    EXPECT_EQ(type.extension, "png");

    FTM::FileTypeManager manager("Vexa test");
    const FTM::TypeID vxa = manager.AddType(FTM::FileType{"Vexa scene package", "vxa", "application/x-vexa"});
    ASSERT_TRUE(vxa.IsValid());
    EXPECT_NE(vxa, png);
    // Adding a known type again returns the existing id, even though the description differs and
    // the extension is in upper case.
    EXPECT_EQ(manager.AddType(FTM::FileType{"again", "VXA", "application/x-vexa"}), vxa);
    // One filled field is enough to find the type. AddType ran on an object, yet these static
    // searches see its entry, so the registry does not belong to a single manager.
    EXPECT_EQ(FTM::FileTypeManager::SearchForType(FTM::FileType{"", "vxa", ""}), vxa);
    EXPECT_EQ(FTM::FileTypeManager::SearchForType(FTM::FileType{"", "", "application/x-vexa"}), vxa);
    EXPECT_FALSE(FTM::FileTypeManager::SearchForMime("image/x-unknown").IsValid());
    EXPECT_FALSE(FTM::FileTypeManager::SearchForMime(nullptr).IsValid());
    EXPECT_FALSE(FTM::FileTypeManager::GetType(FTM::TypeID(), &type));
}

TEST(FileTypeManagerTest, ConcurrentRegistrationsGetOneIdPerType) {
    std::vector<FTM::TypeID> ids(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Each thread writes only its own element of a vector sized beforehand, so the results
        // need no lock. The manager dies with its thread, so a thread that starts late gets the
        // same id only if types outlive the manager that added them.
        threads.emplace_back([&ids, i] {
            FTM::FileTypeManager manager("thread");
            ids[i] = manager.AddType(FTM::FileType{"shared", "shr", "application/x-shared"});
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& id : ids) {
        EXPECT_EQ(id, ids.front());
    }
}

} // namespace
