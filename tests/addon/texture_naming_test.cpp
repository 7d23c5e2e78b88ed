// Texture file names: the stem of the host's texture name, the fallback name and the collision rule.

#include "vexac_Exporter/TextureNaming.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace mesh_test {
namespace {

struct NameCase {
    std::string label;
    std::u16string textureName;
    std::int32_t index;
    std::u16string fileName;
};

class TextureFileNaming : public ::testing::TestWithParam<NameCase> {};

TEST_P(TextureFileNaming, StemOfTheTextureNameWithPng) {
    const NameCase& c = GetParam();
    EXPECT_EQ(MeshUtil::textureFileName(MeshUtil::textureStem(c.textureName), c.index), c.fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Texture, TextureFileNaming,
    ::testing::Values(NameCase{"PlainName", u"Brick.jpg", 1, u"Brick.png"},
                      NameCase{"WindowsPath", u"C:\\Maps\\Oak floor.tif", 1, u"Oak floor.png"},
                      NameCase{"OnlyLastExtension", u"a.b.png", 1, u"a.b.png"},
                      NameCase{"OnlyAnExtension", u".jpg", 1, u".jpg.png"},
                      NameCase{"TrailingDot", u"wood.", 1, u"wood.png"},
                      NameCase{"EmptyName", u"", 7, u"texture7.png"},
                      NameCase{"EndsInSeparator", u"C:\\Maps\\", 12, u"texture12.png"},
                      NameCase{"ForwardSlashes", u"maps/stone", 1, u"stone.png"},
                      NameCase{"MixedSeparators", u"D:/x\\y/z.q.r", 1, u"z.q.png"},
                      NameCase{"SingleDotComponent", u"C:\\Maps\\.", 1, u"..png"},
                      NameCase{"TwoDots", u"..", 1, u"...png"},
                      NameCase{"DotOnlyInFolder", u"dir.v2\\plain", 1, u"plain.png"},
                      NameCase{"NonAscii", u"Ziegel\u00e4\u4e2d.jpeg", 1, u"Ziegel\u00e4\u4e2d.png"},
                      NameCase{"NegativeIndex", u"", -3, u"texture-3.png"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST(TextureNameRegistry, SameStemDifferentTexturesGetDistinctFiles) {
    MeshUtil::TextureNameRegistry names;
    const std::filesystem::path folder = "/tmp/out/vexa_texture/";

    EXPECT_EQ(names.claimFileName(folder, u"C:\\A\\wood.jpg", 3), u"wood.png");
    EXPECT_EQ(names.claimFileName(folder, u"D:\\B\\wood.png", 5), u"wood_5.png");
    // The same texture name shares its file, whichever material asks.
    EXPECT_EQ(names.claimFileName(folder, u"C:\\A\\wood.jpg", 9), u"wood.png");
    EXPECT_EQ(names.claimFileName(folder, u"D:\\B\\wood.png", 2), u"wood_5.png");
    // File systems that ignore case would put these into one file as well.
    EXPECT_EQ(names.claimFileName(folder, u"E:\\Wood.bmp", 8), u"Wood_8.png");
    // Unrelated names are untouched.
    EXPECT_EQ(names.claimFileName(folder, u"stone.jpg", 5), u"stone.png");
}

// Windows file systems ignore the case of every letter, not only of ASCII ones: names that differ
// only there would be written into one file.
TEST(TextureNameRegistry, NonAsciiNamesDifferingOnlyInCaseGetDistinctFiles) {
    MeshUtil::TextureNameRegistry names;
    const std::filesystem::path folder = "/tmp/out/vexa_texture/";

    EXPECT_EQ(names.claimFileName(folder, u"A\\\u00C4pfel.jpg", 1), u"\u00C4pfel.png");
    EXPECT_EQ(names.claimFileName(folder, u"B\\\u00E4pfel.jpg", 2), u"\u00E4pfel_2.png");
    EXPECT_EQ(names.claimFileName(folder, u"\u0416\u0435\u043B\u0435\u0437\u043E.png", 3),
              u"\u0416\u0435\u043B\u0435\u0437\u043E.png");
    EXPECT_EQ(names.claimFileName(folder, u"\u0436\u0415\u041B\u0415\u0417\u041E.tif", 4),
              u"\u0436\u0415\u041B\u0415\u0417\u041E_4.png");
    // Different letters are no clash.
    EXPECT_EQ(names.claimFileName(folder, u"apfel.jpg", 5), u"apfel.png");
    // Folders compare the same way.
    EXPECT_EQ(names.claimFileName("/tmp/\u00C9t\u00E9", u"C\\\u00C4pfel.jpg", 6), u"\u00C4pfel.png");
    EXPECT_EQ(names.claimFileName("/tmp/\u00E9T\u00C9", u"D\\\u00C4PFEL.jpg", 7), u"\u00C4PFEL_7.png");
}

TEST(TextureNameRegistry, SuffixedNameTakenAsWellGetsACounter) {
    MeshUtil::TextureNameRegistry names;
    const std::filesystem::path folder = "/tmp/live";

    // A material whose texture changes between passes keeps its index but not its texture name.
    EXPECT_EQ(names.claimFileName(folder, u"A\\wood.jpg", 5), u"wood.png");
    EXPECT_EQ(names.claimFileName(folder, u"B\\wood.jpg", 5), u"wood_5.png");
    EXPECT_EQ(names.claimFileName(folder, u"C\\wood.jpg", 5), u"wood_5_2.png");
    // A texture whose own stem is a suffixed name.
    EXPECT_EQ(names.claimFileName(folder, u"wood_5.tif", 1), u"wood_5_1.png");
}

TEST(TextureNameRegistry, FallbackNamesTakePartInTheRule) {
    MeshUtil::TextureNameRegistry names;
    const std::filesystem::path folder = "/tmp/out";

    EXPECT_EQ(names.claimFileName(folder, u"texture7.jpg", 2), u"texture7.png");
    EXPECT_EQ(names.claimFileName(folder, u"", 7), u"texture7_7.png");
    EXPECT_EQ(names.claimFileName(folder, u"", 8), u"texture8.png"); // an empty name is no shared texture
    EXPECT_EQ(names.claimFileName(folder, u"C:\\Maps\\", 8), u"texture8_8.png");
    EXPECT_EQ(names.claimFileName(folder, u"", 8), u"texture8.png");
}

TEST(TextureNameRegistry, FoldersAreSeparateAndClearForgets) {
    MeshUtil::TextureNameRegistry names;

    EXPECT_EQ(names.claimFileName("/tmp/one", u"a\\wood.jpg", 1), u"wood.png");
    EXPECT_EQ(names.claimFileName("/tmp/two", u"b\\wood.jpg", 2), u"wood.png");
    EXPECT_EQ(names.claimFileName("/tmp/one/", u"b\\wood.jpg", 2), u"wood_2.png"); // the same folder
    names.clear();
    EXPECT_EQ(names.claimFileName("/tmp/one", u"b\\wood.jpg", 2), u"wood.png");
}

TEST(TextureNameRegistry, ConcurrentClaimsNeverShareAFile) {
    MeshUtil::TextureNameRegistry names;
    constexpr int threadCount = 4;
    constexpr int perThread = 200;
    std::vector<std::vector<std::u16string>> claimed(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string name =
                    "folder" + std::to_string(t) + "\\tex" + std::to_string(i % 50) + ".jpg";
                claimed[t].push_back(
                    names.claimFileName("/tmp/c", std::u16string(name.begin(), name.end()), t * 1000 + i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Every (thread folder, texture) pair has one file name, and no file name has two owners.
    std::map<std::u16string, std::u16string> ownerByFile;
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const std::u16string owner = std::u16string(1, char16_t(u'0' + t)) + char16_t(u'a' + i % 50);
            const auto [entry, inserted] = ownerByFile.try_emplace(claimed[t][i], owner);
            EXPECT_EQ(entry->second, owner) << "file claimed twice";
        }
    }
    EXPECT_EQ(ownerByFile.size(), std::size_t{threadCount * 50});
}

} // namespace
} // namespace mesh_test
