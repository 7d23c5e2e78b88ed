/*
 * Decodes a PNG into memory as RGBA through libpng's simplified interface, then encodes only the
 * top-left rectangle into the target file. The source is decoded in full before the target is
 * opened.
 */
#include "PngCrop.hpp"

#include "sim/HostError.hpp"

#include <png.h>

#include <algorithm>
#include <vector>

namespace sim {

void cropPng(const std::filesystem::path& from, const std::filesystem::path& to, unsigned width,
             unsigned height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, from.c_str()) == 0) {
        throw HostError("cannot read the picture " + from.string() + ": " + image.message);
    }
    // Must be set before PNG_IMAGE_SIZE and PNG_IMAGE_ROW_STRIDE, which compute from it: RGBA
    // takes 4 bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw HostError("cannot decode the picture " + from.string() + ": " + message);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.format = PNG_FORMAT_RGBA;
    // The crop never enlarges: 800 x 900 cut to 1000 x 600 gives 800 x 600.
    out.width = std::min(width, image.width);
    out.height = std::min(height, image.height);
    // The rows keep the full picture's stride; only the first out.width pixels of each are written.
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (png_image_write_to_file(&out, to.c_str(), 0, pixels.data(), stride, nullptr) == 0) {
        throw HostError("cannot write the picture " + to.string() + ": " + out.message);
    }
}

} // namespace sim
