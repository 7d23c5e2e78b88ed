// Image decoding for scene textures: stb_image turns any common image file into the host's ARGB map.

#include "InputChecks.hpp"
#include "scene_internal.hpp"
#include "sim/os/Utf8Path.hpp"

#include <stb/stb_image.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace sim::detail {

ModelerAPI::Data::Texture decodeImageMemory(const unsigned char* bytes, std::size_t size,
                                            const std::string& what) {
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error(what + ": cannot decode image: " + (size == 0 ? "empty data" : "too large"));
    }
    int width = 0, height = 0, channels = 0;
    // The header tells the size: a small file may claim a picture of gigabytes.
    if (stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) != 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
        throw std::runtime_error(what + ": cannot decode image: " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels, more than the limit of " +
                                 std::to_string(kMaxImagePixels));
    }
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgba(
        stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4),
        &stbi_image_free);
    if (!rgba) {
        const char* reason = stbi_failure_reason();
        throw std::runtime_error(what + ": cannot decode image: " + (reason ? reason : "unknown error"));
    }
    ModelerAPI::Data::Texture texture;
    texture.pixelXSize = width;
    texture.pixelYSize = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    texture.pixels.resize(count);
    // stb gives rows top first, bytes R, G, B, A: the host's pixel map has the same row order.
    const stbi_uc* p = rgba.get();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        texture.pixels[i] = packArgb(p[3], p[0], p[1], p[2]);
    }
    return texture;
}

ModelerAPI::Data::Texture decodeImageFile(const std::filesystem::path& file) {
    const std::string bytes = readRegularFile(file, kMaxImageFileBytes, "image file");
    return decodeImageMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             os::utf8Of(file));
}

} // namespace sim::detail
