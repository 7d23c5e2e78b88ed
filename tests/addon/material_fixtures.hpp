#pragma once
// Host materials and textures for the conversion tests, and a libpng reader for the files written.

#include "ModelerAPI.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mesh_test {

// Pixel bytes in the host's order A, R, G, B, one four-byte group per pixel.
using PixelBytes = std::vector<std::uint8_t>;

// A width x height texture whose pixel (x, y) has A = 255 - y, R = x, G = y, B = (x * 7 + y * 13 + seed) %
// 256.
inline PixelBytes patternPixels(std::int32_t width, std::int32_t height, std::uint8_t seed = 0) {
    PixelBytes bytes;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            bytes.push_back(static_cast<std::uint8_t>(255 - y));
            bytes.push_back(static_cast<std::uint8_t>(x));
            bytes.push_back(static_cast<std::uint8_t>(y));
            bytes.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + seed) % 256));
        }
    }
    return bytes;
}

inline ModelerAPI::Data::Texture makeTexture(std::string name, std::int32_t width, std::int32_t height,
                                             const PixelBytes& bytes) {
    ModelerAPI::Data::Texture texture;
    texture.name = GS::UniString(name);
    texture.pixelXSize = width;
    texture.pixelYSize = height;
    texture.pixels.resize(bytes.size() / 4);
    if (!texture.pixels.empty()) {
        std::memcpy(texture.pixels.data(), bytes.data(), texture.pixels.size() * 4);
    }
    return texture;
}

inline ModelerAPI::Data::Material makeMaterial(std::int32_t attributeIndex, std::string name) {
    ModelerAPI::Data::Material material;
    material.attributeIndex = attributeIndex;
    material.name = GS::UniString(name);
    return material;
}

// A model holding only materials, read by position as the exporter reads them.
struct MaterialModel {
    std::shared_ptr<ModelerAPI::Data::Model> data = std::make_shared<ModelerAPI::Data::Model>();
    ModelerAPI::Model model;

    explicit MaterialModel(std::vector<ModelerAPI::Data::Material> materials) {
        data->materials = std::move(materials);
        model.Attach(data);
    }

    // The material at `position` (1-based) and its resolved attribute index object.
    ModelerAPI::Material read(std::int32_t position, ModelerAPI::AttributeIndex* index = nullptr) const {
        ModelerAPI::AttributeIndex attribute(static_cast<std::int32_t>(ModelerAPI::AttributeType::Material),
                                             position, -2);
        ModelerAPI::Material material;
        model.GetMaterial(attribute, &material);
        if (index != nullptr) {
            *index = attribute;
        }
        return material;
    }
};

// A PNG file decoded with libpng into A, R, G, B bytes (the host's order), for pixel comparisons.
struct DecodedPng {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;
    int bitDepth = 0;
    PixelBytes argb;
};

inline DecodedPng readPng(const std::filesystem::path& file) {
    DecodedPng result;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.ok = false;
        return result;
    }
    png_init_io(png, in.get());
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.colourType = png_get_color_type(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    if (result.colourType == PNG_COLOR_TYPE_RGB_ALPHA && result.bitDepth == 8) {
        png_bytepp rows = png_get_rows(png, info);
        for (std::uint32_t y = 0; y < result.height; ++y) {
            for (std::uint32_t x = 0; x < result.width; ++x) {
                const png_bytep rgba = rows[y] + 4 * x;
                result.argb.insert(result.argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
            }
        }
        result.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

} // namespace mesh_test
