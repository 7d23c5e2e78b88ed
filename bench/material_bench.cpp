// createMaterialData of a material with a 1024 x 1024 texture: conversion, pixmap copy and PNG encoding
// of a photo-like image (smooth wood-grain bands with fine noise), written into a temporary folder.

#include "vexac_Exporter/MaterialConversion.hpp"

#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace Data = ModelerAPI::Data;

Data::Texture grainTexture(std::int32_t size) {
    Data::Texture texture;
    texture.name = GS::UniString("C:\\Maps\\Oak floor.jpg");
    texture.pixelXSize = size;
    texture.pixelYSize = size;
    texture.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    std::uint32_t random = 99;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            random = random * 1664525u + 1013904223u;
            const double band = 0.5 + 0.5 * std::sin(x * 0.045 + 6.0 * std::sin(y * 0.011));
            const int noise = static_cast<int>(random >> 29); // 0..7
            const std::uint8_t argb[4] = {255, static_cast<std::uint8_t>(120 + band * 80 + noise),
                                          static_cast<std::uint8_t>(80 + band * 50 + noise),
                                          static_cast<std::uint8_t>(40 + band * 25 + noise)};
            std::memcpy(&texture.pixels[static_cast<std::size_t>(y) * size + x], argb, 4);
        }
    }
    return texture;
}

void BM_CreateMaterialDataWithTexture(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("vexa-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);

    Data::Material data;
    data.name = GS::UniString("Wood - Oak Natural Floor");
    data.surfaceColor = {0.6, 0.4, 0.2};
    data.texture = grainTexture(static_cast<std::int32_t>(state.range(0)));
    ModelerAPI::Material material;
    material.Bind(&data);
    MeshUtil::TextureNameRegistry names;

    std::uintmax_t fileSize = 0;
    for (auto _ : state) {
        const MeshUtil::MaterialDataPtr record = MeshUtil::createMaterialData(material, 7, folder, names);
        if (!record->texture) {
            state.SkipWithError("the texture was not written");
            break;
        }
        fileSize = std::filesystem::file_size(folder / "Oak floor.png");
        benchmark::DoNotOptimize(record);
    }
    state.counters["png_bytes"] = static_cast<double>(fileSize);
    state.counters["raw_bytes"] = static_cast<double>(state.range(0) * state.range(0) * 4);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CreateMaterialDataWithTexture)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
