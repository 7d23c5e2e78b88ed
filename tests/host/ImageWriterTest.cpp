// Pixmaps and the PNG image writer, checked by reading the files back with libpng.

#include "GX.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Drives GX pixmaps and GX::Image::WriteToFile, then judges the written files by other means.
// makePixMap fills a pixmap with A, R, G, B bytes, the writer encodes it into a temporary folder,
// and readPng decodes the file to R, G, B, A, so the pixel tests compare with the alpha byte moved
// from first to last. readChunks walks the raw file for what decoding hides: chunk order, the
// number of IDAT chunks and the pHYs data. The last test changes the process's file size limit and
// a signal handler, and restores both before it checks the result.
struct PixMapDeleter {
    void operator()(GSPixMap* pixMap) const { GXDeleteGSPixMap(pixMap); }
};
using PixMapPtr = std::unique_ptr<GSPixMap, PixMapDeleter>;

// Copies argb as one block, so it must hold no more than the pixmap's buffer: four bytes per
// pixel, rows from the top without padding. A refused size gives a null pointer and copies
// nothing.
PixMapPtr makePixMap(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& argb) {
    PixMapPtr pixMap(GXCreateGSPixMap(width, height, 72, 72, 0));
    if (pixMap) {
        std::memcpy(GXGetGSPixMapBaseAddr(pixMap.get()), argb.data(), argb.size());
    }
    return pixMap;
}

// Pixels are four bytes each in R, G, B, A order with no padding between rows. Size and pixels
// stay zero and empty when the file cannot be opened.
struct DecodedImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

DecodedImage readPng(const std::filesystem::path& path) {
    png_image image;
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    DecodedImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        // ADD_FAILURE rather than an ASSERT, which cannot be used in a function that returns a
        // value; the test goes on with an empty image.
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return result;
    }
    // Asks libpng to convert whatever the file stores to 8-bit RGBA. It must come before
    // PNG_IMAGE_SIZE, which counts the bytes from this format: 3 x 2 pixels give 24.
    image.format = PNG_FORMAT_RGBA;
    result.width = image.width;
    result.height = image.height;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // The null background leaves alpha uncomposed, and a row stride of 0 means tightly packed
    // rows.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    }
    png_image_free(&image);
    return result;
}

FTM::TypeID pngType() {
    return FTM::TypeID(FTM::FileTypeManager::SearchForMime("image/png"));
}

TEST(PixMapTest, CreationNeedsPositiveSizes) {
    const struct { std::int32_t width, height; } refused[] = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {0, 0}};
    for (const auto& size : refused) {
        EXPECT_EQ(GXCreateGSPixMap(size.width, size.height, 72, 72, 0), nullptr)
            << size.width << "x" << size.height;
    }
    const PixMapPtr pixMap(GXCreateGSPixMap(3, 2, 72, 72, 0));
    ASSERT_NE(pixMap, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(pixMap.get()), 3);
    EXPECT_EQ(GXGetGSPixMapHeight(pixMap.get()), 2);
    EXPECT_NE(GXGetGSPixMapBaseAddr(pixMap.get()), nullptr);
    EXPECT_EQ(GXGetGSPixMapBaseAddr(nullptr), nullptr);
}

TEST(ImageWriterTest, WritesArgbPixelsAsRgbaPngPixelForPixel) {
    // 3 x 2, bytes A, R, G, B: opaque, fully transparent (colour kept), half transparent.
    const std::vector<std::uint8_t> argb = {
        0xFF, 0xFF, 0x00, 0x00, /**/ 0x00, 0x12, 0x34, 0x56, /**/ 0x80, 0x00, 0xFF, 0x00, // row 1
        0xFF, 0x00, 0x00, 0xFF, /**/ 0x01, 0xFE, 0xFD, 0xFC, /**/ 0xC0, 0x7F, 0x80, 0x81, // row 2
    };
    const PixMapPtr pixMap = makePixMap(3, 2, argb);
    ASSERT_NE(pixMap, nullptr);
    test_support::TempFolder folder;
    // No Western ANSI code page holds this name: on Windows the writer must open the file by its UTF-16 name.
    const auto path = folder.path() / u8"J\u00FCrgen \u5F20.png";

    const GX::Image image(pixMap.get());
    // The add-on names the file by a host string, as here.
    const std::u8string text = path.u8string();
    // The path's UTF-8 bytes are char8_t, so they are viewed as char with their length; no
    // conversion takes place.
    const IO::Location location(
        GS::UniString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
    ASSERT_EQ(image.WriteToFile(location, pngType()), NoError);

    const DecodedImage decoded = readPng(path);
    ASSERT_EQ(decoded.width, 3u);
    ASSERT_EQ(decoded.height, 2u);
    ASSERT_EQ(decoded.rgba.size(), argb.size());
    // Pixel 1 goes in as 00 12 34 56 and must come out as 12 34 56 00: colour under zero alpha is
    // neither cleared nor premultiplied. Pixel 4, 01 FE FD FC, checks the same for nearly
    // transparent colour.
    for (std::size_t pixel = 0; pixel < 6; ++pixel) {
        SCOPED_TRACE(pixel);
        EXPECT_EQ(decoded.rgba[pixel * 4 + 0], argb[pixel * 4 + 1]); // R
        EXPECT_EQ(decoded.rgba[pixel * 4 + 1], argb[pixel * 4 + 2]); // G
        EXPECT_EQ(decoded.rgba[pixel * 4 + 2], argb[pixel * 4 + 3]); // B
        EXPECT_EQ(decoded.rgba[pixel * 4 + 3], argb[pixel * 4 + 0]); // A
    }
}

TEST(ImageWriterTest, OverwritesAnExistingFile) {
    test_support::TempFolder folder;
    const auto path = folder.path() / "t.png";
    const PixMapPtr small = makePixMap(1, 1, {0xFF, 1, 2, 3});
    // Wider than the first image, so a file left from the first write would show a width of 1.
    const PixMapPtr wide = makePixMap(2, 1, {0xFF, 4, 5, 6, 0xFF, 7, 8, 9});
    ASSERT_EQ(GX::Image(small.get()).WriteToFile(IO::Location(path), pngType()), NoError);
    ASSERT_EQ(GX::Image(wide.get()).WriteToFile(IO::Location(path), pngType()), NoError);
    const DecodedImage decoded = readPng(path);
    EXPECT_EQ(decoded.width, 2u);
    // Byte 4 is the second pixel's red, which stands at index 5 of the ARGB input.
    EXPECT_EQ(decoded.rgba[4], 7);
}

TEST(ImageWriterTest, FailuresReportAnErrorAndLeaveNoFile) {
    test_support::TempFolder folder;
    const PixMapPtr pixMap = makePixMap(1, 1, {0xFF, 1, 2, 3});
    FTM::FileTypeManager manager("image writer test");
    // Registers the type so that its id is known to the manager, unlike 9999 below: the write then
    // has to fail for want of an encoder.
    const FTM::TypeID jpeg = manager.AddType(FTM::FileType{"JPEG", "jpg", "image/jpeg"});

    // Each case spoils one input and has a path of its own, so a file left by one cannot be
    // mistaken for another's.
    const struct {
        const char* name;
        const GSPixMap* pixMap;
        std::filesystem::path path;
        FTM::TypeID type;
    } cases[] = {
        {"missingFolder", pixMap.get(), folder.path() / "missing" / "t.png", pngType()},
        {"unknownType", pixMap.get(), folder.path() / "unknown.png", FTM::TypeID(9999)},
        {"typeWithoutEncoder", pixMap.get(), folder.path() / "t.jpg", jpeg},
        {"noPixMap", nullptr, folder.path() / "none.png", pngType()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(GX::Image(c.pixMap).WriteToFile(IO::Location(c.path), c.type), NoError);
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

// The chunk types of a PNG file in order, with the pHYs chunk's data; empty when the signature is wrong.
struct PngChunks {
    std::vector<std::string> types;
    // Nine bytes when present: pixels per unit across and down, four bytes each, then the unit,
    // where 1 is the metre.
    std::vector<std::uint8_t> physicalSize;
};

PngChunks readChunks(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngChunks chunks;
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
        return chunks;
    }
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes must
    // remain before its header is read. IHDR at 8 holds 13 data bytes, which puts the next chunk
    // at 8 + 12 + 13 = 33. CRCs are not checked, and a length past the end of the file ends the
    // loop.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        // PNG stores lengths with the most significant byte first.
        const std::size_t length = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        chunks.types.push_back(type);
        if (type == "pHYs" && at + 8 + length <= bytes.size()) {
            chunks.physicalSize.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    return chunks;
}

// Images large enough for the writer to choose its compression by their content: a repeated tile
// (matches pay), a grainy photograph (Huffman coding alone pays), and noise that does not compress at
// all, whose data spans several IDAT chunks. Each must decode to exactly its pixels.
TEST(ImageWriterTest, LargeImagesDecodeToTheirPixels) {
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(11);
    // Adds noise from -spread to spread: 12 gives a remainder of 0 to 24, less 12. A base of 60 so
    // becomes 48 to 72, and the clamp keeps the sum within a byte.
    const auto channel = [&random](double base, int spread) {
        const int noise = static_cast<int>(random() % static_cast<unsigned>(2 * spread + 1)) - spread;
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(base) + noise, 0, 255));
    };
    std::vector<std::uint8_t> tile(32 * 32 * 4);
    for (auto& byte : tile) {
        byte = static_cast<std::uint8_t>(random());
    }
    enum class Content { RepeatedTile, GrainyPhotograph, Noise };
    const struct {
        const char* name;
        Content content;
        std::int32_t width, height;
        // A lower bound only: the writer may split the data into more chunks.
        std::size_t minimumImageDataChunks;
    } cases[] = {
        {"repeatedTile", Content::RepeatedTile, 512, 512, 1},
        {"grainyPhotograph", Content::GrainyPhotograph, 640, 480, 1},
        {"noiseWithAlpha", Content::Noise, 700, 700, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> argb;
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                const double u = static_cast<double>(x) / c.width, v = static_cast<double>(y) / c.height;
                switch (c.content) {
                case Content::RepeatedTile: {
                    // Byte offset in the 32 x 32 tile: x = 33, y = 1 wraps to column 1 of row 1,
                    // (32 + 1) * 4 = 132.
                    const auto at = static_cast<std::ptrdiff_t>(((y % 32) * 32 + x % 32) * 4);
                    argb.insert(argb.end(), tile.begin() + at, tile.begin() + at + 4);
                    break;
                }
                case Content::GrainyPhotograph:
                    argb.insert(argb.end(), {0xFF, channel(60 + 120 * u, 12), channel(200 - 90 * v, 12),
                                             channel(128 + 60 * std::sin(8 * u + 5 * v), 12)});
                    break;
                case Content::Noise:
                    argb.insert(argb.end(),
                                {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
                    break;
                }
            }
        }
        const PixMapPtr pixMap = makePixMap(c.width, c.height, argb);
        test_support::TempFolder folder;
        const auto path = folder.path() / "photo.png";

        ASSERT_EQ(GX::Image(pixMap.get()).WriteToFile(IO::Location(path), pngType()), NoError);

        const DecodedImage decoded = readPng(path);
        ASSERT_EQ(decoded.width, static_cast<std::uint32_t>(c.width));
        ASSERT_EQ(decoded.height, static_cast<std::uint32_t>(c.height));
        std::vector<std::uint8_t> expected(argb.size());
        for (std::size_t i = 0; i < argb.size(); i += 4) {
            expected[i] = argb[i + 1];
            expected[i + 1] = argb[i + 2];
            expected[i + 2] = argb[i + 3];
            expected[i + 3] = argb[i];
        }
        EXPECT_TRUE(decoded.rgba == expected);

        const PngChunks chunks = readChunks(path);
        // IHDR, pHYs, IDAT and IEND at the least. Stopping here also keeps front() and back() off
        // an empty list.
        ASSERT_GE(chunks.types.size(), 4u);
        EXPECT_EQ(chunks.types.front(), "IHDR");
        EXPECT_EQ(chunks.types.back(), "IEND");
        EXPECT_GE(std::count(chunks.types.begin(), chunks.types.end(), "IDAT"),
                  static_cast<std::ptrdiff_t>(c.minimumImageDataChunks));
        // 72 dpi is 2835 pixels per metre in both directions.
        EXPECT_EQ(chunks.physicalSize, (std::vector<std::uint8_t>{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}));
    }
}

// The file system refuses the write halfway (file size limit): libpng's error unwinds the encoder and
// the truncated file is removed.
TEST(ImageWriterTest, AWriteThatFailsHalfwayRemovesThePartialFile) {
    constexpr std::int32_t Side = 256;
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(Side * Side * 4));
    std::mt19937 random(7);
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    const PixMapPtr pixMap = makePixMap(Side, Side, noise); // does not compress: well over the limit
    test_support::TempFolder folder;
    const auto path = folder.path() / "big.png";

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
    // error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit drops, to 16 KiB against 262144 bytes of noise. The hard limit stays, so
    // the process may raise the soft one again.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const GSErrCode result = GX::Image(pixMap.get()).WriteToFile(IO::Location(path), pngType());
    // Restored before any check: an ASSERT that returned earlier would leave the limit on the
    // tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(result, NoError);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The same image writes once the file system allows it.
    ASSERT_EQ(GX::Image(pixMap.get()).WriteToFile(IO::Location(path), pngType()), NoError);
    EXPECT_EQ(readPng(path).rgba.size(), noise.size());
}

} // namespace
