#include "GX.hpp"
#include "GXPixMap.hpp"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// PNG settings: the add-on writes every texture of a model on each transfer, so encoding speed matters
// more than the last bytes. zlib level 2 with the single "Sub" filter encodes a 1024 x 1024
// photographic texture about four times faster than libpng's defaults (level 6 with adaptive filtering,
// which tries every filter on every row), for files about 15 % larger.
namespace {

constexpr int PngCompressionLevel = 2;
constexpr int PngFilters = PNG_FILTER_SUB;

struct PngFailure {
    char message[256] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp text) {
    if (auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png)); failure != nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "%s", text != nullptr ? text : "");
    }
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp back into this frame.
bool encodePng(std::FILE* file, const GSPixMap& pixMap, png_bytepp rows, PngFailure* failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixMap.width), static_cast<png_uint_32>(pixMap.height),
                 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (pixMap.hRes > 0 && pixMap.vRes > 0) {
        constexpr double InchesPerMetre = 39.37007874015748;
        png_set_pHYs(png, info, static_cast<png_uint_32>(pixMap.hRes * InchesPerMetre + 0.5),
                     static_cast<png_uint_32>(pixMap.vRes * InchesPerMetre + 0.5), PNG_RESOLUTION_METER);
    }
    png_set_compression_level(png, PngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PngFilters);
    png_write_info(png, info);
    png_set_swap_alpha(png); // the pixmap holds A, R, G, B; PNG wants R, G, B, A
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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

    // libpng copies each row before transforming it, so handing it the pixmap's rows is safe.
    std::vector<png_bytep> rows(static_cast<std::size_t>(pixMap->height));
    auto* base = const_cast<std::uint8_t*>(pixMap->pixels.data());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = base + y * pixMap->RowBytes();
    }

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return APIERR_GENERAL; // missing folder, no permission, ...
    }
    PngFailure failure;
    bool written = encodePng(file.get(), *pixMap, rows.data(), &failure);
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored); // leave no truncated image behind
        return APIERR_GENERAL;
    }
    return NoError;
}

} // namespace GX
