#include "PngCrop.hpp"

#include "sim/HostError.hpp"
#include "sim/os/CFile.hpp"
#include "sim/os/Utf8Path.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace sim {

void cropPng(const std::filesystem::path& from, const std::filesystem::path& to, unsigned width,
             unsigned height) {
    // Streams opened here, not by libpng: it would open the names in the narrow code page on Windows.
    const os::CFile input = os::openCFile(from, "rb");
    if (input == nullptr) {
        throw HostError("cannot read the picture " + os::utf8Of(from) + ": " + std::strerror(errno));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, input.get()) == 0) {
        throw HostError("cannot read the picture " + os::utf8Of(from) + ": " + image.message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw HostError("cannot decode the picture " + os::utf8Of(from) + ": " + message);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.format = PNG_FORMAT_RGBA;
    out.width = std::min(width, image.width);
    out.height = std::min(height, image.height);
    // The rows keep the full picture's stride; only the first out.width pixels of each are written.
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    os::CFile output = os::openCFile(to, "wb");
    if (output == nullptr) {
        throw HostError("cannot write the picture " + os::utf8Of(to) + ": " + std::strerror(errno));
    }
    const bool written = png_image_write_to_stdio(&out, output.get(), 0, pixels.data(), stride, nullptr) != 0;
    const bool closed = std::fclose(output.release()) == 0;
    if (!written || !closed) {
        const std::string reason = written ? std::strerror(errno) : out.message;
        // A picture cut short is not left behind.
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
        throw HostError("cannot write the picture " + os::utf8Of(to) + ": " + reason);
    }
}

} // namespace sim
