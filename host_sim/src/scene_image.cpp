// Image decoding for scene textures: stb_image turns any common image file into the host's ARGB map.

#include "scene_internal.hpp"

#include <stb/stb_image.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sim::detail {

ModelerAPI::Data::Texture decodeImageMemory(const unsigned char* bytes, std::size_t size,
                                            const std::string& what) {
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error(what + ": cannot decode image: " + (size == 0 ? "empty data" : "too large"));
    }
    int width = 0, height = 0, channels = 0;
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open image file " + file.string());
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return decodeImageMemory(bytes.data(), bytes.size(), file.string());
}

} // namespace sim::detail
