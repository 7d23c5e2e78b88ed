#include "GX.hpp"
#include "GXPixMap.hpp"
#include "GXPngData.hpp"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

// libpng writes the file (signature, header, resolution, chunk framing and checksums); the image data
// comes compressed from compressPngImageData.
namespace {

// Image data is split into IDAT chunks of at most this size.
constexpr std::size_t ImageDataChunkBytes = std::size_t{1} << 20;

struct PngFailure {
    char message[256] = {};
};

// libpng requires that an error handler does not return, so this jumps to the setjmp in writePng.
// A message longer than 255 characters is cut.
[[noreturn]] void onPngError(png_structp png, png_const_charp text) {
    if (auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png)); failure != nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "%s", text != nullptr ? text : "");
    }
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp back into this frame.
bool writePng(std::FILE* file, const GSPixMap& pixMap, const std::uint8_t* imageData,
              std::size_t imageDataSize, PngFailure* failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must be set before the first call that writes: an error in any call below comes back here
    // with a nonzero value, and the libpng structures are freed on that path too.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixMap.width), static_cast<png_uint_32>(pixMap.height),
                 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PNG stores whole pixels per metre, so 72 per inch becomes 72 * 39.37 + 0.5, cut to 2835.
    // Without two positive values the file carries no resolution.
    if (pixMap.hRes > 0 && pixMap.vRes > 0) {
        constexpr double InchesPerMetre = 39.37007874015748;
        png_set_pHYs(png, info, static_cast<png_uint_32>(pixMap.hRes * InchesPerMetre + 0.5),
                     static_cast<png_uint_32>(pixMap.vRes * InchesPerMetre + 0.5), PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // Readers join consecutive IDAT chunks into one stream, so the cuts may fall anywhere. 2.5 MiB
    // gives chunks of 1, 1 and 0.5 MiB.
    for (std::size_t offset = 0; offset < imageDataSize; offset += ImageDataChunkBytes) {
        const std::size_t length = std::min(ImageDataChunkBytes, imageDataSize - offset);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), imageData + offset, length);
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Opens the file by its Unicode name: on Windows a narrow name would be read in the ANSI code page.
std::FILE* openForWriting(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// Goes by the registered MIME type, not the id or the file name; an id the registry does not know
// is no PNG.
bool isPngType(const FTM::TypeID& type) {
    FTM::FileType fileType;
    if (!FTM::FileTypeManager::GetType(type, &fileType)) {
        return false;
    }
    std::string mime = fileType.mimeType;
    std::transform(mime.begin(), mime.end(), mime.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return mime == "image/png";
}

} // namespace

namespace GX {

// A null pixmap is accepted here and reported by WriteToFile.
Image::Image(const GSPixMap* pixMap) : pixMap(pixMap) {}

GSErrCode Image::WriteToFile(const IO::Location& location, const FTM::TypeID& type,
                             const ImageSaveOptions*) const {
    if (pixMap == nullptr || pixMap->width <= 0 || pixMap->height <= 0 ||
        pixMap->pixels.size() < pixMap->RowBytes() * static_cast<std::size_t>(pixMap->height)) {
        return APIERR_GENERAL;
    }
    if (!isPngType(type)) {
        return APIERR_GENERAL; // PNG is the only format this writer encodes
    }
    const std::filesystem::path path = location.ToFsPath();
    if (path.empty()) {
        return APIERR_GENERAL;
    }

    std::unique_ptr<std::FILE, FileCloser> file(openForWriting(path));
    if (!file) {
        return APIERR_GENERAL; // missing folder, no permission, ...
    }
    const std::span<const std::uint8_t> imageData = compressPngImageData(*pixMap);
    PngFailure failure;
    bool written =
        !imageData.empty() && writePng(file.get(), *pixMap, imageData.data(), imageData.size(), &failure);
    releaseOversizedPngBuffers();
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored); // leave no truncated image behind
        return APIERR_GENERAL;
    }
    return NoError;
}

} // namespace GX
