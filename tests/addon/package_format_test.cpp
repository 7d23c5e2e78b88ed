// The package's fixed texts: the information file for given GUIDs, entry names and the storage rule.

#include "mesh_test_support.hpp"
#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "vexac_Exporter/InfoFile.hpp"
#include "vexac_Exporter/PackageArchive.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins down the small rules a package is built from: the information file's exact text, its
// writing to disk, the archive names of textures and the choice of entries stored uncompressed.
// Text, names and the storage rule are checked as plain functions against fixed values, while the
// file writer runs on a temporary folder and on a full device.
TEST(PackageInfoFile, TextForGuids) {
    struct Case {
        platform::Guid guid;
        std::string text;
    };
    const Case cases[] = {
        // The second field in decimal: 65535 gives five digits and a 33-character identifier.
        {{0x0A1B2C3D, 65535, 0x00EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
         "{\n\t\"productId\": \"0a1b2c3d6553500ef0123456789abcdef\"\n}"},
        // 258 (0x102) is padded to four decimal digits.
        {{0xFFFFFFFF, 258, 0xABCD, {0, 0, 0, 0, 0, 0, 0, 0x0F}},
         "{\n\t\"productId\": \"ffffffff0258abcd000000000000000f\"\n}"},
        {{0, 0, 0, {}}, "{\n\t\"productId\": \"00000000000000000000000000000000\"\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WRL::infoFileText(c.guid), c.text);
    }
    // The fields give 8 + 5 + 4 + 16 = 33 characters; a second field of up to four digits gives
    // 32.
    EXPECT_EQ(std::string("0a1b2c3d6553500ef0123456789abcdef").size(), 33u);
}

TEST(PackageInfoFile, WrittenFileIsTheTextWithANewIdentifier) {
    const test_support::TempFolder folder("info");
    const auto path = folder.path() / "info.json";
    // If the writer did not truncate the file, the tail of this text would remain and the
    // ends_with check below would fail.
    test_support::writeFile(path, "an older, longer content that must not survive the rewrite");
    ASSERT_TRUE(WRL::writeInfoFile(path));
    const std::string first = test_support::readFile(path);
    ASSERT_TRUE(WRL::writeInfoFile(path));
    const std::string second = test_support::readFile(path);
    for (const std::string& text : {first, second}) {
        EXPECT_TRUE(text.starts_with("{\n\t\"productId\": \"")) << text;
        EXPECT_TRUE(text.ends_with("\"\n}")) << text;
        // 17 characters precede the identifier and 3 follow it. The identifier has 32 or 33,
        // depending on whether its second field exceeds 9999.
        EXPECT_GE(text.size(), 17u + 32u + 3u);
        EXPECT_LE(text.size(), 17u + 33u + 3u);
    }
    EXPECT_NE(first, second) << "every export gets its own identifier";
    // The writer does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(WRL::writeInfoFile(folder.path() / "missing" / "info.json"));
}

// A file that cannot be written completely (a full disk) is a failure, not a short information file.
TEST(PackageInfoFile, AFullDiskIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    // Opening this device succeeds and writing to it fails for lack of space, so the result has to
    // reflect the write and the flush, not just the open.
    EXPECT_FALSE(WRL::writeInfoFile("/dev/full"));
}

TEST(PackageEntryNames, TexturesFolderAndSeparators) {
    EXPECT_EQ(WRL::textureEntryName(u"brick.png"), "textures/brick.png");
    EXPECT_EQ(WRL::textureEntryName(u"a\\b.png"), "textures/a/b.png");
    // The expected literal is split before the "e", which would otherwise be read as another digit
    // of the \x9f escape.
    EXPECT_EQ(WRL::textureEntryName(u"Ziegel_Stra\u00dfe.png"), "textures/Ziegel_Stra\xc3\x9f"
                                                                "e.png");
}

// The suffix counts with its dot and in either case: ".gz" alone matches, while "zip" and "a.gzip"
// do not. PNG files are not on the list and get compressed.
TEST(PackageEntryNames, CompressedSuffixesAreStored) {
    const struct {
        const char* name;
        bool stored;
    } cases[] = {
        {"textures/brick.png", false},
        {"info.json", false},
        {"1.vexamesh", false},
        {"a.Z", true},
        {"a.z", true},
        {"b.ZIP", true},
        {"c.zoo", true},
        {"d.arc", true},
        {"e.lzh", true},
        {"f.ARJ", true},
        {"g.gz", true},
        {"h.tgz", true},
        {"zip", false},
        {"a.gzip", false},
        {".gz", true},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WRL::isStoredByName(c.name), c.stored) << c.name;
    }
}

} // namespace
