// Texture export: PNG files re-read with libpng and compared pixel for pixel, the records, and the
// cases in which no file is written.

#include "material_fixtures.hpp"
#include "mesh_test_support.hpp"
#include "util/platform.hpp"
#include "vexac_Exporter/TextureExport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mesh_test {
namespace {

// Exports small generated pixmaps through MeshUtil::exportTexture into a temporary folder and
// decodes the resulting PNG files to compare them with the source bytes. The fixture holds one
// folder and one name registry for each test, so several writes in a test compete for file names
// as textures of one export do. A null record is the sign that no file was made, and the tests
// check the disk as well, because the record alone would not show a stray or damaged file. The
// path-joining test at the end needs neither a folder nor a texture.
class TexturePng : public ::testing::Test {
protected:
    TexturePng() : folder("textures") {}

    // Writes one texture through the package form.
    MeshUtil::TextureDataPtr write(const ModelerAPI::Data::Texture& data, std::int32_t index = 3) {
        // The wrapper is bound to the caller's data by address, so the data has to outlive the
        // export; here both last until the call returns.
        ModelerAPI::Texture texture;
        texture.Bind(&data);
        return MeshUtil::exportTexture(texture, index, folder.path(), names);
    }

    TempFolder folder;
    // Kept across the writes of one test: this is what lets a second texture with the same stem be
    // told apart from the first.
    MeshUtil::TextureNameRegistry names;
};

TEST_F(TexturePng, WrittenPixelsReadBackUnchanged) {
    struct SizeCase {
        std::int32_t width, height;
    };
    // The sizes cover a single pixel, an odd width, and a width and a height above 255, so a row
    // length or row count cut to one byte would show. Each size gives its own stem, such as
    // tex5x3, so no case gets a suffixed name.
    for (const SizeCase& size : {SizeCase{5, 3}, SizeCase{1, 1}, SizeCase{257, 2}, SizeCase{2, 300}}) {
        const PixelBytes pixels = patternPixels(size.width, size.height, 41);
        const std::string name =
            "tex" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".jpg";

        const MeshUtil::TextureDataPtr record = write(makeTexture(name, size.width, size.height, pixels));

        ASSERT_NE(record, nullptr) << name;
        // The file is opened by the name in the record, so a record that disagrees with the disk
        // fails here too.
        const DecodedPng png = readPng(folder.path() / platform::utf16ToUtf8(record->fileName));
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.width, std::uint32_t(size.width));
        EXPECT_EQ(png.height, std::uint32_t(size.height));
        EXPECT_EQ(png.argb, pixels) << name;
    }
}

TEST_F(TexturePng, RecordNamesTheFileAndKeepsTheHostsSizes) {
    // The pixmap is 2 by 2 while the sizes set below are 0.75 and 1.25: the record's width and
    // height must come from those sizes and not from the pixel counts.
    ModelerAPI::Data::Texture data = makeTexture("C:\\Maps\\Oak floor.tif", 2, 2, patternPixels(2, 2));
    data.xSize = 0.75;
    data.ySize = 1.25;
    data.mirroredX = true;

    const MeshUtil::TextureDataPtr record = write(data);

    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fileName, u"Oak floor.png");
    EXPECT_EQ(platform::utf16ToUtf8(record->filePath), (folder.path() / "Oak floor.png").string());
    EXPECT_EQ(record->width, 0.75);
    EXPECT_EQ(record->height, 1.25);
    EXPECT_TRUE(record->mirroredX);
    EXPECT_FALSE(record->mirroredY);
}

TEST_F(TexturePng, ExistingFileIsReplaced) {
    // The old content is no PNG, so a file left as it was, or only partly overwritten at its
    // start, cannot pass the comparison below.
    writeFile(folder.path() / "Brick.png", "not an image at all, and longer than the one that replaces it");

    const PixelBytes pixels = patternPixels(4, 4, 9);
    ASSERT_NE(write(makeTexture("Brick.jpg", 4, 4, pixels)), nullptr);

    EXPECT_EQ(readPng(folder.path() / "Brick.png").argb, pixels);
}

TEST_F(TexturePng, AFolderAtTheFilesPathIsKept) {
    // Only a file is replaced: a folder in the way, empty or not, stays and the texture gets no file.
    struct Case {
        const char* name;
        const char* inside; // an entry made in the folder, or nullptr for an empty folder
    };
    // Both rounds use the same texture name, which the registry maps to the same file, so the
    // second round meets its obstacle at Stone.png again and not at a suffixed name.
    for (const Case& c : {Case{"empty folder", nullptr}, Case{"folder with a file", "notes.txt"}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path obstacle = folder.path() / "Stone.png";
        std::filesystem::create_directory(obstacle);
        if (c.inside != nullptr) {
            writeFile(obstacle / c.inside, "the user's own");
        }

        EXPECT_EQ(write(makeTexture("Stone.jpg", 2, 2, patternPixels(2, 2))), nullptr);

        EXPECT_TRUE(std::filesystem::is_directory(obstacle));
        if (c.inside != nullptr) {
            EXPECT_TRUE(std::filesystem::exists(obstacle / c.inside));
        }
        // Removed so that the next case starts with a folder holding only its own entry.
        std::filesystem::remove_all(obstacle);
    }
}

TEST_F(TexturePng, TexturesSharingAStemKeepTheirOwnImages) {
    const PixelBytes first = patternPixels(3, 3, 1);
    const PixelBytes second = patternPixels(3, 3, 2);

    // The index matters only for the name that clashes: the second wood gets the suffix _6 from
    // its index 6, while the third call repeats the first texture's full name and shares wood.png
    // in spite of its index 8.
    const MeshUtil::TextureDataPtr a = write(makeTexture("C:\\A\\wood.jpg", 3, 3, first), 4);
    const MeshUtil::TextureDataPtr b = write(makeTexture("D:\\B\\wood.png", 3, 3, second), 6);
    const MeshUtil::TextureDataPtr again = write(makeTexture("C:\\A\\wood.jpg", 3, 3, first), 8);

    ASSERT_TRUE(a && b && again);
    EXPECT_EQ(a->fileName, u"wood.png");
    EXPECT_EQ(b->fileName, u"wood_6.png");
    EXPECT_EQ(again->filePath, a->filePath);
    // Read only after all three writes, so an image that had overwritten another's file would be
    // noticed.
    EXPECT_EQ(readPng(folder.path() / "wood.png").argb, first);
    EXPECT_EQ(readPng(folder.path() / "wood_6.png").argb, second);
}

TEST_F(TexturePng, PixelCountDifferentFromTheMapSize) {
    // More pixels than the map holds: the map's pixels are written, nothing beyond the pixmap.
    PixelBytes many = patternPixels(4, 4, 3);
    ASSERT_NE(write(makeTexture("many.jpg", 2, 2, many)), nullptr);
    // A 2 by 2 map at 4 bytes a pixel takes the first 16 of the 64 bytes supplied.
    EXPECT_EQ(readPng(folder.path() / "many.png").argb, PixelBytes(many.begin(), many.begin() + 16));

    // Fewer: the rest of the map stays transparent black.
    const PixelBytes few = patternPixels(3, 1, 5);
    ASSERT_NE(write(makeTexture("few.jpg", 3, 2, few)), nullptr);
    // One row of three pixels gives 12 bytes; the 3 by 2 map needs 24, so the expected second row
    // is 12 zero bytes.
    PixelBytes expected = few;
    expected.resize(3 * 2 * 4, 0);
    EXPECT_EQ(readPng(folder.path() / "few.png").argb, expected);
}

TEST_F(TexturePng, NoFileAndNoRecordWhenNothingCanBeWritten) {
    // A pixel map without rows or columns, in both forms.
    for (const auto& [width, height] :
         {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 4}, std::pair{-2, 3}}) {
        // One pixel is supplied even though the map has no area, so the refusal must come from the
        // width and height and not from missing pixel data.
        const ModelerAPI::Data::Texture data = makeTexture("empty.jpg", width, height, patternPixels(1, 1));
        ModelerAPI::Texture texture;
        texture.Bind(&data);
        ModelerAPI::AttributeIndex attribute(2, 1, -2);
        EXPECT_EQ(MeshUtil::exportTexture(texture, 3, folder.path(), names), nullptr);
        EXPECT_EQ(MeshUtil::exportTexture(texture, attribute, folder.path(), names), nullptr);
    }
    // Checked once after all the sizes: any file left by either overload would still be here.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // A folder that does not exist is not created here.
    const ModelerAPI::Data::Texture data = makeTexture("a.jpg", 2, 2, patternPixels(2, 2));
    ModelerAPI::Texture texture;
    texture.Bind(&data);
    EXPECT_EQ(MeshUtil::exportTexture(texture, 3, folder.path() / "missing", names), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST_F(TexturePng, EmptyFolderNeverMeansTheCurrentDirectory) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The temporary folder becomes the current directory, so a file written to a relative path
    // would land where the last check looks for it.
    std::filesystem::current_path(folder.path());
    const ModelerAPI::Data::Texture data = makeTexture("here.jpg", 2, 2, patternPixels(2, 2));
    ModelerAPI::Texture texture;
    texture.Bind(&data);

    // Called directly because the fixture's write() always passes its own folder.
    const MeshUtil::TextureDataPtr record =
        MeshUtil::exportTexture(texture, 3, std::filesystem::path{}, names);

    // Restored before the expectations, since the current directory belongs to the whole process
    // and later tests would inherit it.
    std::filesystem::current_path(previous);
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The root folder already ends in its separator, so it must not become "//a.png".
TEST(TexturePath, SeparatorInsertedOnlyWhenMissing) {
    EXPECT_EQ(MeshUtil::joinTexturePath("/out/vexa_texture/", u"a.png"), u"/out/vexa_texture/a.png");
    EXPECT_EQ(MeshUtil::joinTexturePath("/out/vexa_texture", u"a.png"), u"/out/vexa_texture/a.png");
    EXPECT_EQ(MeshUtil::joinTexturePath("/", u"a.png"), u"/a.png");
}

} // namespace
} // namespace mesh_test
