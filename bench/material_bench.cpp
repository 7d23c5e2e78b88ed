// createMaterialData of a material with a 1024 x 1024 texture: conversion, pixmap copy and PNG encoding
// of a photo-like image (smooth wood-grain bands with fine noise), written into a temporary folder.

#include "texture_images.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"

#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace Data = ModelerAPI::Data;

void BM_CreateMaterialDataWithTexture(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("vexa-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);

    Data::Material data;
    data.name = GS::UniString("Wood - Oak Natural Floor");
    data.surfaceColor = {0.6, 0.4, 0.2};
    data.texture =
        bench_textures::woodGrain(static_cast<std::int32_t>(state.range(0)), 99, "C:\\Maps\\Oak floor.jpg");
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
